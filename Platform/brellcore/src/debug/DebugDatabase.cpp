/*
 * Holds text settings by key, seeded from the VEXILO_SETTINGS environment variable when Instance
 * is first called and changeable at run time under a mutex.
 */
#include "brellcore/debug/DebugDatabase.h"

#include <cstdlib>

namespace brellcore {
namespace debug {

DebugDatabase& DebugDatabase::Instance()
{
    static DebugDatabase instance;
    return instance;
}

DebugDatabase::DebugDatabase()
{
    if (const char* text = std::getenv("VEXILO_SETTINGS"))
        SetEntriesFromText(text);
}

std::string DebugDatabase::GetEntry(const std::string& key, const std::string& defaultText)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(key);
    return it == mEntries.end() ? defaultText : it->second;
}

void DebugDatabase::SetEntry(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries[key] = value;
}

void DebugDatabase::RemoveEntry(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.erase(key);
}

void DebugDatabase::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
}

// "a=1;b=x=y;;=3" sets a to "1" and b to "x=y"; pieces with no '=' or an empty key are skipped.
// SetEntry takes the lock for each piece, so the lock must not be held here, and another thread
// may see the text half applied.
void DebugDatabase::SetEntriesFromText(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        if (eq != std::string::npos && eq > 0)
            SetEntry(piece.substr(0, eq), piece.substr(eq + 1));
        start = end + 1;
    }
}

}  // namespace debug
}  // namespace brellcore
