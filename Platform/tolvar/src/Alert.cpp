/*
 * Keeps one process-wide list of alert texts and one rethrow answer behind a single mutex. The
 * alert functions test and set the caller's flag under that mutex and reach Show only when it was
 * clear, so a call that finds it set answers false whatever answer is stored.
 */
#include "Tolvar/Alert.h"

#include <cstdio>
#include <mutex>

namespace Tolvar {
namespace {

std::mutex sMutex;
bool sRethrow = false;
std::vector<std::string> sShown;

// Records and prints one alert; called with sMutex held. Answers the host's choice.
bool Show(const std::string& text)
{
    sShown.push_back(text);
    std::fprintf(stderr, "host alert: %s", text.c_str());
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
    return sRethrow;
}

}  // namespace

bool ThrowAfterUnhandledExceptionAlert(bool& shownFlag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    if (shownFlag)
        return false;
    shownFlag = true;
    return Show(text);
}

bool ThrowAfterUnhandledExceptionAlert(std::atomic<bool>& shownFlag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    // exchange hands back the old value, so true means an alert was already shown.
    if (shownFlag.exchange(true))
        return false;
    return Show(text);
}

void SetAlertAnswer(bool rethrow)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sRethrow = rethrow;
}

std::vector<std::string> ShownAlerts()
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sShown;
}

void ClearShownAlerts()
{
    std::lock_guard<std::mutex> lock(sMutex);
    sShown.clear();
}

}  // namespace Tolvar
