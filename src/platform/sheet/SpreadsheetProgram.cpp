/*
 * Asks the desktop, or a probe set in its place, for a workbook program, and opens files under a
 * type picked by their extension.
 */
#include "platform/sheet/SpreadsheetProgram.h"

#include <cctype>
#include <filesystem>
#include <mutex>

#include "platform/os/DesktopEntries.h"
#include "platform/os/System.h"

namespace qlk::sheet {

namespace {

std::mutex& ProbeMutex() {
    static std::mutex mutex;
    return mutex;
}

SpreadsheetProgramProbe& Probe() {
    static SpreadsheetProgramProbe probe;
    return probe;
}

constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr const char* kOldWorkbookType = "application/vnd.ms-excel";

bool QueryDesktop() { return !qlk::os::DefaultDesktopEntry(kWorkbookType).empty(); }

}  // namespace

bool HasSpreadsheetProgram() {
    SpreadsheetProgramProbe probe;
    {
        // The probe is copied under the lock and called after its release, so one that itself sets
        // a probe does not deadlock on this mutex.
        std::lock_guard lock(ProbeMutex());
        probe = Probe();
    }
    return probe ? probe() : QueryDesktop();
}

SpreadsheetProgramProbe SetSpreadsheetProgramProbe(SpreadsheetProgramProbe probe) {
    std::lock_guard lock(ProbeMutex());
    std::swap(Probe(), probe);
    return probe;
}

bool OpenWithSpreadsheetProgram(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // A negative char is undefined input to tolower, hence the unsigned cast; "Report.XLS" gives
    // ".xls" and takes the old workbook type below.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".xls") return qlk::os::OpenDocumentAs(path, kOldWorkbookType);
    if (extension == ".xlsx") return qlk::os::OpenDocumentAs(path, kWorkbookType);
    return qlk::os::OpenDocument(path);
}

}  // namespace qlk::sheet
