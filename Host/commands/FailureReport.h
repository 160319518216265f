#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace VexiloHost {

// What one answer of a selector means, for the tool's messages.
struct AnswerMeaning {
    std::int32_t answer;
    const char* meaning;
};

// The meaning of answer in a table of one selector's answers; a fixed text for
// an answer the table does not hold.
std::string MeaningOf(std::int32_t answer, const std::vector<AnswerMeaning>& table);

// Writes to standard error "vexilo-host: WHAT (answer N: MEANING)" and then
// what the plug-in traced about the failure, one text a line.
void ReportFailure(const std::string& what, std::int32_t answer, const std::string& meaning,
                   const std::vector<std::string>& traced);

}  // namespace VexiloHost
