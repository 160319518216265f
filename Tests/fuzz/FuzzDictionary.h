#pragma once
#include <string>

#include "MXF/SDK/MetaMetadata/Dictionary.h"

namespace MxfFuzz {

// A libFuzzer dictionary (one `name="\x.."` entry a line) of what MXF files are
// made of, so that mutations insert whole keys and tags instead of guessing them
// byte by byte: the SMPTE key prefix, the keys of every pack (partition packs of
// each kind and status, primer, Random Index Pack, fill), index table segments,
// essence elements and system items, the key of every set of DICTIONARY and the
// local tag of every property it gives a static tag, the local tags of index
// table segments, and the long BER length forms.
std::string BuildFuzzDictionary(const MXF::SDK::MetaMetadata::Dictionary& dictionary);

}  // namespace MxfFuzz
