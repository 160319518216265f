// Writes the fuzz job's dictionary from the library's dictionary file:
//   mxf_fuzz_dictionary DICTIONARY_FILE OUTPUT
#include <cstdio>
#include <fstream>

#include "FuzzDictionary.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "brellcore/text/Unicode.h"

// Exits with 2 for a wrong call and 1 for a dictionary that can't be loaded, so a script can tell
// them apart.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mxf_fuzz_dictionary DICTIONARY_FILE OUTPUT\n");
        return 2;
    }
    MXF::SDK::MetaMetadata::Dictionary dictionary;
    try {
        MXF::SDK::MetaMetadata::Loading::BinaryLoader::load(brellcore::text::UTF8to16(argv[1]), dictionary);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        std::fprintf(stderr, "mxf_fuzz_dictionary: %s: %s\n", argv[1], error.what());
        return 1;
    }
    // The output is opened only after loading has succeeded, so a failed run leaves an existing
    // file as it was.
    std::ofstream(argv[2], std::ios::trunc) << MxfFuzz::BuildFuzzDictionary(dictionary);
    return 0;
}
