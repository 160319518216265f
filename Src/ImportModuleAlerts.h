#pragma once
#include <cstdint>
#include <string>

// The texts the import module hands to the host's unhandled-exception alert.

// A standard exception escaped the handler of a selector.
std::string EscapedExceptionAlertText(const void* importer, std::int32_t selector, const char* what);
// Any other exception escaped the handler of a selector.
std::string EscapedUnknownExceptionAlertText(const void* importer, std::int32_t selector);
// Constructing the importer object threw a standard exception.
std::string CreationFailureAlertText(const std::string& typeName, const char* what);

// The readable name of a type as the run-time type information gives it.
std::string ReadableTypeName(const char* mangledName);
