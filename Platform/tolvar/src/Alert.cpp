#include "Tolvar/Alert.h"

#include <cstdio>
#include <mutex>

namespace Tolvar {
namespace {
std::mutex sMutex;
bool sRethrow = false;
std::vector<std::string> sShown;
}  // namespace

bool ThrowAfterUnhandledExceptionAlert(bool& shownFlag, const std::string& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    if (shownFlag)
        return false;
    shownFlag = true;
    sShown.push_back(text);
    std::fprintf(stderr, "host alert: %s", text.c_str());
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
    return sRethrow;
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
