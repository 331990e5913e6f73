#pragma once
// The clean-up of a start, once its windows are up: the archived rows past the keep-days leave the
// working file and the file's free pages go back to the system, on a thread of its own, a slice
// at a time, while the progress window says how far it is. The order list stays usable meanwhile.
#include <optional>
#include <string>

#include "platform/text/SysUtils.h"

namespace qlk::core {

struct StartupCleanupWork {
    std::string orderFile;               // the working file in use (on the share in LAN mode)
    std::optional<int> purgeAfterHours;  // none: nothing is purged at this start
    TDateTime now;
    std::string compactFile;  // the program folder's working file, whose free pages go back
};

// What the start-up housekeeping leaves to after the windows are up.
void AskStartupCleanup(StartupCleanupWork work);
// Starts what was asked, once per start.
void StartStartupCleanup();
bool StartupCleanupRunning();
// Its purge is asked for or going on: the jobs that may read the orders it takes out wait.
bool StartupPurgeRunning();
// At the program's end: the slice under way ends it; what was done stays done.
void StopStartupCleanup();

}  // namespace qlk::core
