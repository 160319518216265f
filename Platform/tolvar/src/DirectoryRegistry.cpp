/*
 * Maps folder names to paths in one process-wide table, with every access under one mutex. A
 * registered name wins; otherwise the path is built from the default base as text, without
 * checking that the folder exists.
 */
#include "Tolvar/DirectoryRegistry.h"

#include <map>
#include <mutex>

namespace Tolvar {
namespace {
std::mutex sMutex;
std::map<std::u16string, std::u16string> sFolders;
std::u16string sDefaultBase;
}  // namespace

std::u16string DirectoryRegistry::FindDirectory(const std::u16string& name)
{
    std::lock_guard<std::mutex> lock(sMutex);
    auto it = sFolders.find(name);
    if (it != sFolders.end())
        return it->second;
    if (sDefaultBase.empty() || name.empty())
        return {};
    std::u16string path = sDefaultBase;
    // "/plug" and "/plug/" both give "/plug/dictionaries" for the name "dictionaries".
    if (path.back() != u'/')
        path += u'/';
    return path + name;
}

void DirectoryRegistry::RegisterDirectory(const std::u16string& name, const std::u16string& path)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sFolders[name] = path;
}

void DirectoryRegistry::UnregisterDirectory(const std::u16string& name)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sFolders.erase(name);
}

void DirectoryRegistry::SetDefaultBase(const std::u16string& folder)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sDefaultBase = folder;
}

}  // namespace Tolvar
