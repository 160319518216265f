#pragma once
#include <map>
#include <mutex>
#include <string>

#include "brellcore/Export.h"

namespace brellcore {
namespace debug {

// The process-wide table of debug settings: text values by key. Entries come from
// the environment variable VEXILO_SETTINGS ("Key=Value;Key2=Value2"), read once at
// first use, and from the host, whose entries win.
class BRELLCORE_API DebugDatabase {
public:
    static DebugDatabase& Instance();

    // The entry's text, or defaultText when the key has no entry.
    std::string GetEntry(const std::string& key, const std::string& defaultText);
    void SetEntry(const std::string& key, const std::string& value);
    void RemoveEntry(const std::string& key);
    // Drops every entry, those from the environment included.
    void Clear();
    // Adds the entries of a "Key=Value;Key2=Value2" text; malformed pieces are skipped.
    void SetEntriesFromText(const std::string& text);

private:
    DebugDatabase();
    std::mutex mMutex;
    std::map<std::string, std::string> mEntries;
};

}  // namespace debug
}  // namespace brellcore
