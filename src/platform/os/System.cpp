#include "platform/os/System.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <malloc.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/os/DesktopEntries.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"

namespace qlk::os {
namespace {

template <typename Fn>
struct Hook {
    std::mutex mutex;
    Fn fn;
    Fn Get() {
        std::lock_guard lock(mutex);
        return fn;
    }
    Fn Swap(Fn f) {
        std::lock_guard lock(mutex);
        std::swap(fn, f);
        return f;
    }
};

Hook<TickSource>& Ticks() {
    static Hook<TickSource> hook;
    return hook;
}

Hook<Sleeper>& Sleeps() {
    static Hook<Sleeper> hook;
    return hook;
}

Hook<ProgramStarter>& Starter() {
    static Hook<ProgramStarter> hook;
    return hook;
}

Hook<DocumentOpener>& Opener() {
    static Hook<DocumentOpener> hook;
    return hook;
}

Hook<UnopenedFileReport>& UnopenedReport() {
    static Hook<UnopenedFileReport> hook;
    return hook;
}

void ReportUnopened(const std::string& target) {
    if (target.find("://") != std::string::npos) return;  // an address: its callers tell the user
    if (auto report = UnopenedReport().Get()) report(target);
}

// A start that takes longer counts as failed (the exec of a script, normally milliseconds).
constexpr int kOpenerStartMs = 5000;

// xdg-open ends with a failure when the desktop has no program for the document, so its end is
// watched; the program it starts may run under it for as long as the user keeps it open. Off the
// UI thread there is no loop to watch it: it is started and left.
bool StartDesktopOpener(const std::string& target) {
    const QString program = QStringLiteral("xdg-open");
    const QStringList arguments{QString::fromStdString(target)};
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return QProcess::startDetached(program, arguments);
    auto* opener = new QProcess(application);
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(opener, &QProcess::finished, opener, [opener, target](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        // Ended by this program's own end: nothing to tell.
        if (status != QProcess::NormalExit || code == 0) return;
        Log("the desktop opened no program for " + target + " (xdg-open ended with " + std::to_string(code) + ")");
        ReportUnopened(target);
    });
    opener->start(program, arguments);
    if (opener->waitForStarted(kOpenerStartMs)) return true;
    Log("xdg-open did not start: " + opener->errorString().toStdString());
    delete opener;
    return false;
}

// Empty: the default folder.
std::string& LockFolderOverride() {
    static std::string folder;
    return folder;
}

// The user's runtime folder, else the program folder: another user's lock never stands in the way.
std::string LockFolder() {
    if (!LockFolderOverride().empty()) return LockFolderOverride();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && QDir(runtime).exists()) return runtime;
    return ProgramDir();
}

std::uint64_t SystemTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

TickSource SetTickSource(TickSource source) { return Ticks().Swap(std::move(source)); }
Sleeper SetSleeper(Sleeper sleeper) { return Sleeps().Swap(std::move(sleeper)); }
ProgramStarter SetProgramStarter(ProgramStarter starter) { return Starter().Swap(std::move(starter)); }
DocumentOpener SetDocumentOpener(DocumentOpener opener) { return Opener().Swap(std::move(opener)); }
UnopenedFileReport SetUnopenedFileReport(UnopenedFileReport report) { return UnopenedReport().Swap(std::move(report)); }

InstanceLock::InstanceLock(const std::string& name) {
    const std::string path =
        IncludeTrailingPathDelimiter(LockFolder()) + "qlk-" + name + "-" + std::to_string(::getuid()) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Nothing to hold (a read-only folder): no other instance can be seen, so this one runs.
        Log("single-instance lock " + path + " not opened: " + std::strerror(errno));
        acquired_ = true;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    acquired_ = true;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

void InstanceLock::SetLockFolder(const std::string& folder) { LockFolderOverride() = folder; }

bool StartProgram(const ProgramStart& start) {
    if (auto hook = Starter().Get()) return hook(start);
    QStringList args;
    for (const auto& a : start.arguments) args << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(start.program), args,
                                   QString::fromStdString(start.workingDir));
}

namespace {

// Every descriptor above 2 closes when the new image starts: the display's socket, the databases
// and the pipes of this run must not live on unseen in the next.
void CloseOnExecAboveStandard() {
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(folder);
}

}  // namespace

bool ReplaceProcess(const ProgramStart& start) {
    if (auto hook = Starter().Get()) return hook(start);
    std::vector<std::string> texts = {start.program};
    texts.insert(texts.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    if (!start.workingDir.empty() && ::chdir(start.workingDir.c_str()) != 0)
        Log("working folder " + start.workingDir + " not entered: " + std::strerror(errno));
    CloseOnExecAboveStandard();
    sigset_t none;
    sigemptyset(&none);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, &none, &before);
    ::execv(start.program.c_str(), argv.data());
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Log("the program " + start.program + " did not replace this process: " + std::strerror(error));
    return false;
}

bool OpenDocument(const std::string& pathOrUrl) {
    const DocumentOpener hook = Opener().Get();
    const bool started = hook ? hook(pathOrUrl) : StartDesktopOpener(pathOrUrl);
    if (!started) ReportUnopened(pathOrUrl);
    return started;
}

bool OpenDocumentAs(const std::string& path, const std::string& mimeType) {
    if (!Opener().Get()) {
        const std::string entry = DefaultDesktopEntry(mimeType);
        const std::vector<std::string> command = DesktopEntryCommand(DesktopEntryExec(entry), path);
        if (!command.empty() &&
            StartProgram({command.front(), std::vector<std::string>(command.begin() + 1, command.end()), {}}))
            return true;
        Log("no program of the desktop entry \"" + entry + "\" for " + mimeType +
            " started; the desktop chooses one for " + path);
    }
    return OpenDocument(path);
}

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool ProcessRunning(long pid) {
    if (pid <= 0) return false;
    // A process of another user is running too, though it may not be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string HostName() { return QSysInfo::machineHostName().toStdString(); }

namespace {

std::mutex bootMutex;
std::string& AssumedBoot() {
    static std::string boot;
    return boot;
}

}  // namespace

void AssumeBootId(const std::string& boot) {
    std::lock_guard lock(bootMutex);
    AssumedBoot() = boot;
}

std::string BootId() {
    {
        std::lock_guard lock(bootMutex);
        if (!AssumedBoot().empty()) return AssumedBoot();
    }
    QFile file("/proc/sys/kernel/random/boot_id");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(64).trimmed().toStdString();
}

std::string PidNamespace() {
    struct stat link {};
    if (::stat("/proc/self/ns/pid", &link) != 0) return {};
    return std::to_string(link.st_ino);
}

unsigned long long ProcessStartTime(long pid) {
    if (pid <= 0) return 0;
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.read(4096);
    // The name, in brackets, may hold blanks and brackets itself: the fields follow its last ")".
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0) return 0;
    // After the name come the state (field 3) and so on; the start time is field 22.
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    constexpr int kStartField = 22 - 3;
    if (fields.size() <= kStartField) return 0;
    bool ok = false;
    const unsigned long long start = fields[kStartField].toULongLong(&ok);
    return ok ? start : 0;
}

std::string DeviceCode() {
    QByteArray id;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) id = f.readAll().trimmed();
        if (!id.isEmpty()) break;
    }
    if (id.isEmpty()) id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();
    return QCryptographicHash::hash("qlk-device:" + id, QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .left(12)
        .toStdString();
}

}  // namespace qlk::os

std::uint64_t GetTickCount64() {
    if (auto hook = qlk::os::Ticks().Get()) return hook();
    return qlk::os::SystemTicks();
}

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

void Sleep(unsigned milliseconds) {
    if (auto hook = qlk::os::Sleeps().Get()) return hook(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void qlk::os::KeepFreedMemory() {
    // Fixed thresholds also stop the allocator from moving them with every large block freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // A worker's heap is unmapped as soon as it is empty, unless the heap below it lacks this much
    // room. The PDF writer takes some 20 MB of buffers for every page: with less, a page whose
    // buffers overflow a full heap would map a new heap and unmap it again for every page.
    mallopt(M_TOP_PAD, 32 << 20);
}
