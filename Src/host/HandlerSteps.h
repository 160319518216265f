#pragma once
#include <cstddef>
#include <cstdint>

namespace Vexilo {

// A request handler runs named steps over one state record. Each step answers an
// outcome of the handler's own enum class; the first one that is not the
// success outcome ends the run. One table per handler gives the host's answer
// for each outcome, row by row in the enum's order.
template <class Outcome>
struct OutcomeAnswer {
    Outcome mOutcome;
    std::int32_t mAnswer;
};

// Whether row i of a table is outcome i, so that every outcome has its answer.
template <class Outcome, std::size_t N>
constexpr bool ListsOutcomesInOrder(const OutcomeAnswer<Outcome> (&table)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].mOutcome) != i)
            return false;
    return true;
}

template <class Outcome, std::size_t N>
constexpr std::int32_t AnswerOf(const OutcomeAnswer<Outcome> (&table)[N], Outcome outcome)
{
    return table[static_cast<std::size_t>(outcome)].mAnswer;
}

// Runs the steps in order over the state; the first outcome other than success
// is the run's.
template <class State, class Outcome, std::size_t N>
Outcome RunSteps(Outcome (*const (&steps)[N])(State&), State& state, Outcome success)
{
    for (const auto step : steps) {
        const Outcome outcome = step(state);
        if (outcome != success)
            return outcome;
    }
    return success;
}

}  // namespace Vexilo
