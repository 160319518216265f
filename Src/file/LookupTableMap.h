#pragma once
#include <map>
#include <string>
#include <utility>

#include "brellcore/threads/RecursiveMutex.h"

// A process-wide map from a file's path to what has been learnt about that file,
// so that every opener of the path shares one object. Paths are compared code
// unit by code unit as they stand: no case folding, no normalisation, no
// separator handling, so two spellings of one file are two keys.
template <class T>
class LookupTableMap {
public:
    LookupTableMap() = default;
    virtual ~LookupTableMap() = default;
    LookupTableMap(const LookupTableMap&) = delete;
    LookupTableMap& operator=(const LookupTableMap&) = delete;

    // Keeps VALUE for PATH unless the path has an entry already; the first entry
    // for a path wins. Answers the entry the map holds afterwards, so a caller
    // that lost the race to another opener can use the winner's object.
    T Add(const std::u16string& path, T value)
    {
        // A value that loses is released by the caller's side after the lock is
        // gone: its destructor may be the last owner's and take locks of its own.
        brellcore::threads::RecursiveMutexLock lock(mLock, "LookupTableMap::Add");
        auto inserted = mEntries.try_emplace(path, std::move(value));
        return inserted.first->second;
    }

    // A copy of the entry for PATH, or an empty value when there is none.
    T Find(const std::u16string& path)
    {
        brellcore::threads::RecursiveMutexLock lock(mLock, "LookupTableMap::Find");
        auto found = mEntries.find(path);
        return found == mEntries.end() ? T() : found->second;
    }

    // The entry for PATH, or else the value MAKE() builds, added unless another
    // opener added one meanwhile (then that one is answered). MAKE runs outside
    // the lock, so it may be slow and may take other locks.
    template <class Make>
    T FindOrAdd(const std::u16string& path, Make&& make)
    {
        if (T found = Find(path))
            return found;
        return Add(path, make());
    }

    void Remove(const std::u16string& path)
    {
        T dropped;
        {
            brellcore::threads::RecursiveMutexLock lock(mLock, "LookupTableMap::Remove");
            auto found = mEntries.find(path);
            if (found == mEntries.end())
                return;
            dropped = std::move(found->second);
            mEntries.erase(found);
        }
        // Released here, outside the lock, for the same reason as in Add.
    }

    std::size_t Size()
    {
        brellcore::threads::RecursiveMutexLock lock(mLock, "LookupTableMap::Size");
        return mEntries.size();
    }

private:
    std::map<std::u16string, T> mEntries;
    brellcore::threads::RecursiveMutex mLock;
};
