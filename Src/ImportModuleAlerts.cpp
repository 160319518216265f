/*
 * Builds the one-line alert texts, each ending in a newline, from an importer address, a selector
 * number or a type name; a null what() becomes empty text.
 */
#include "ImportModuleAlerts.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::string ImporterPrefix(const void* importer)
{
    char hex[16];
    // Keeps the low 32 bits of the address, at most eight digits, so the buffer suffices:
    // 0x7f8a12345678 prints as 12345678, null as 0.
    std::snprintf(hex, sizeof hex, "%x",
                  static_cast<unsigned>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(importer))));
    return std::string("plugin.SelvImportModule ") + " importmod" + ":" + "0x" + hex;
}

}  // namespace

std::string EscapedExceptionAlertText(const void* importer, std::int32_t selector, const char* what)
{
    return ImporterPrefix(importer) + " Threw an EXCEPTION during " + " selector" + ":" + std::to_string(selector) +
           ". what() returned " + (what ? what : "") + "\n";
}

std::string EscapedUnknownExceptionAlertText(const void* importer, std::int32_t selector)
{
    return ImporterPrefix(importer) + " Threw an unknown EXCEPTION during " + " selector" + ":" +
           std::to_string(selector) + "\n";
}

std::string CreationFailureAlertText(const std::string& typeName, const char* what)
{
    return "<plugin.SelvImportModule> An exception occured creating ImportModule " + typeName + " what() returned " +
           (what ? what : "") + "\n";
}

std::string ReadableTypeName(const char* mangledName)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. N6Vexilo6VexiloE
    // reads Vexilo::Vexilo; a name it rejects comes back unchanged.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangledName);
}
