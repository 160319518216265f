#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "Tolvar/Export.h"

namespace Tolvar {

// Shows the host's alert for an exception that escaped a plug-in, unless
// shownFlag is already set; sets the flag when it shows. Answers true when the
// host asks the caller to throw the exception on. The flag is read and set
// under the alert's own lock, so threads that share a flag show one alert; the
// atomic form also keeps the caller's own reads of the flag race-free.
TOLVAR_API bool ThrowAfterUnhandledExceptionAlert(bool& shownFlag, const std::string& text);
TOLVAR_API bool ThrowAfterUnhandledExceptionAlert(std::atomic<bool>& shownFlag, const std::string& text);

// Host-side control: whether shown alerts ask for a rethrow, and the alerts shown so far.
TOLVAR_API void SetAlertAnswer(bool rethrow);
TOLVAR_API std::vector<std::string> ShownAlerts();
TOLVAR_API void ClearShownAlerts();

}  // namespace Tolvar
