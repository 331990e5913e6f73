#include "platform/sheet/SpreadsheetProgram.h"

#include <QProcess>
#include <mutex>

#include "platform/os/Log.h"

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

// A desktop without xdg-utils, or whose query hangs, counts as having no such program.
constexpr int kQueryTimeoutMs = 5000;

bool QueryDesktop() {
    QProcess query;
    query.start("xdg-mime", {"query", "default", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"});
    if (!query.waitForStarted(kQueryTimeoutMs)) {
        qlk::os::Log("spreadsheet program: xdg-mime did not start");
        return false;
    }
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        qlk::os::Log("spreadsheet program: xdg-mime gave no answer in time");
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool HasSpreadsheetProgram() {
    SpreadsheetProgramProbe probe;
    {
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

}  // namespace qlk::sheet
