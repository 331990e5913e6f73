#pragma once
// Services of the operating system: tick count, single instance, starting programs and
// documents, the device code. Tick count, sleeps and starts are replaceable for tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Milliseconds since an arbitrary start, never going back.
std::uint64_t GetTickCount64();
// The same, wrapping at 2^32 as the classic 32-bit count does.
std::uint32_t GetTickCount();
void Sleep(unsigned milliseconds);

namespace qlk::os {

using TickSource = std::function<std::uint64_t()>;
// Replaces the clock behind GetTickCount (an empty function is the system clock) and returns
// the one it replaced.
TickSource SetTickSource(TickSource source);

using Sleeper = std::function<void(unsigned milliseconds)>;
// Replaces what Sleep does (an empty function sleeps for real) and returns the one it replaced.
Sleeper SetSleeper(Sleeper sleeper);

// Lets the process keep the memory it frees (up to some tens of MB) instead of handing it back
// to the system and faulting it in again at once: a print run takes and frees large buffers for
// every page, and that round trip cost more than drawing the pages. Called once at start.
void KeepFreedMemory();

// Holds a named lock of the user for the life of the process; the system drops it when the
// process ends, however it ends. False when another process of the same user holds it.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool Acquired() const { return acquired_; }
    // Where the lock files live: the user's runtime folder, else the program folder. Tests use
    // their own folder; an empty one restores the default.
    static void SetLockFolder(const std::string& folder);

private:
    int fd_ = -1;
    bool acquired_ = false;
};

struct ProgramStart {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDir;
};

// Starts a program and does not wait for it. False when it cannot be started.
bool StartProgram(const ProgramStart& start);
// Runs a program in place of this process: the same process id, so whoever waits for this
// process (a launcher, a script) waits for the new program. Only descriptors 0-2 are passed on.
// Returns false when it could not; with a test's starter installed, the start goes there instead
// and its answer is returned.
bool ReplaceProcess(const ProgramStart& start);
// Opens a file or an address in the desktop's default program (xdg-open). False when that could
// not start. Whether the desktop has a program for a file shows only once its opener ends: a
// file that no program opens, at once or then, goes to the unopened-file report.
bool OpenDocument(const std::string& pathOrUrl);
// Opens a file with the program the desktop gives files of `mimeType`, whatever the desktop
// would take its content for; with the desktop's own choice (OpenDocument) when it names no
// program that starts. A test's opener takes it as it takes OpenDocument.
bool OpenDocumentAs(const std::string& path, const std::string& mimeType);

using ProgramStarter = std::function<bool(const ProgramStart&)>;
using DocumentOpener = std::function<bool(const std::string&)>;
// Replace the real starts (empty means the built-in ones) and return what they replaced.
ProgramStarter SetProgramStarter(ProgramStarter starter);
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// Told the path of a local file that OpenDocument found no program for; on the UI thread when
// the file was opened from there. Returns the report it replaced.
using UnopenedFileReport = std::function<void(const std::string& path)>;
UnopenedFileReport SetUnopenedFileReport(UnopenedFileReport report);

// The running process's id.
long CurrentProcessId();
// Whether a process of this machine with that id is still running.
bool ProcessRunning(long pid);
// This machine's network name.
std::string HostName();
// This boot of the machine, as the kernel names it; empty where it cannot be read.
std::string BootId();
// For tests that play another boot (a cloned machine's): what BootId names from now on; empty for
// the kernel's again.
void AssumeBootId(const std::string& boot);
// When the process with that id started, in clock ticks since the boot; 0 when no such process
// runs or its start cannot be read. With the boot it tells a process from a later one that was
// given the same id.
unsigned long long ProcessStartTime(long pid);
// The pid namespace this process sees its process ids in, as the kernel numbers it; empty where
// it cannot be read. Process ids of two namespaces say nothing of each other.
std::string PidNamespace();

// Twelve characters of 0-9 and A-F, the same on every start on one machine.
std::string DeviceCode();

}  // namespace qlk::os
