/*
 * Builds the archiver's command lines, starts it as a child process and turns what it prints into
 * members, failure kinds and log lines. The Start functions put their switches together and hand
 * them to one shared starter, which returns the run for the caller to poll. A long run gets a
 * practically endless total time and is bounded by ProgressWatch instead, which BoundedExtraction
 * joins with a byte limit. PrivateFolder gives temporary files a locked home, and the lock is what
 * later tells a folder in use from one left behind.
 */
#include "exchange/domain/Archiver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::exchange {

namespace {

// `arguments` must begin with the archiver's command, as the common switches are inserted right
// behind it and so stay ahead of any "--". `folder` becomes the working directory, against which
// relative names are resolved.
std::unique_ptr<os::RunningProgram> Start(const ArchiverSettings& archiver, std::vector<std::string> arguments,
                                          const std::string& folder = {}, const std::string& input = {},
                                          bool progress = false) {
    // -bd: no progress lines, -bsp1: progress lines on the output; -sccUTF-8: names in the
    // listing as we store them.
    arguments.insert(arguments.begin() + 1, {progress ? "-bsp1" : "-bd", "-sccUTF-8"});
    // Packing is left out because StartPack names its own type. With type "7z" a listing begins "l
    // -t7z -bd -sccUTF-8 -slt --".
    if (!archiver.type.empty() && arguments[0] != "a") arguments.insert(arguments.begin() + 1, "-t" + archiver.type);
    return std::make_unique<os::RunningProgram>(os::ProgramRun{.program = archiver.program,
                                                               .arguments = std::move(arguments),
                                                               .workingDir = folder,
                                                               .input = input,
                                                               .outputCap = 4 << 20,
                                                               .timeoutMs = archiver.timeoutMs});
}

// A Unix mode as listed ("-rw-r--r--", "prw-r--r--"): its first letter tells the kind.
void TakeMode(ArchiveMember& member, std::string_view mode) {
    // An "Attributes" value may end in its space, which leaves no mode; the kind found so far then
    // stays.
    if (mode.empty()) return;
    switch (mode.front()) {
    case '-': break;
    case 'd': member.folder = true; break;
    case 'l': member.link = true; break;
    // Unknown letters land here too, so a kind not foreseen fails RegularFile() instead of passing
    // as a file.
    default: member.special = true; break;
    }
}

}  // namespace

ArchiverSettings ArchiverFromDeploy() {
    const DeploySettings& deploy = Deploy();
    ArchiverSettings settings;
    settings.program = deploy.Value("update", "archiver", "7zz");
    settings.password = deploy.Value("exchange", "password");
    // Text that is no number reads as 0 and, like a negative value, falls back to 60 seconds; "90"
    // gives 90000 ms.
    const long seconds = std::strtol(deploy.Value("exchange", "timeout", "60").c_str(), nullptr, 10);
    settings.timeoutMs = static_cast<std::uint64_t>(seconds > 0 ? seconds : 60) * 1000;
    return settings;
}

std::string ArchiveMember::Name() const {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads blocks of "Key = value" lines, one block for each member, and skips keys it does not use.
// Without a line of dashes the result is empty.
std::vector<ArchiveMember> ParseListing(const std::string& listing) {
    std::vector<ArchiveMember> members;
    std::istringstream lines(listing);
    std::string line;
    bool inMembers = false;  // the archive's own block comes before the line of dashes
    ArchiveMember current;
    bool open = false;
    // Stores the open member, if there is one, and starts afresh. A blank line followed by "Path"
    // calls this twice, and `open` keeps the second call from adding an empty member.
    auto finish = [&] {
        if (open) members.push_back(current);
        current = {};
        open = false;
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("----------")) {
            inMembers = true;
            continue;
        }
        if (!inMembers) continue;
        if (line.empty()) {
            finish();
            continue;
        }
        // Split at the first " = ", so a name may hold the separator itself: "Path = a = b.txt"
        // gives the path "a = b.txt".
        const auto equals = line.find(" = ");
        const std::string key = line.substr(0, equals == std::string::npos ? line.size() : equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 3);
        if (key == "Path") {
            finish();
            current.path = value;
            open = true;
        } else if (key == "Size") {
            std::uint64_t size = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
            // The whole value must be a number that fits. An empty or overflowing one leaves the
            // size unset, which is not the same as 0: RestoreJob::Extract refuses such a member.
            if (error == std::errc() && end == value.data() + value.size()) current.size = size;
        } else if (key == "Folder") {
            // Joined with the earlier value, since the order of the keys is not relied on and
            // "Attributes" may already have told a folder.
            current.folder = current.folder || value == "+";
        } else if (key == "Attributes") {
            // "A -rw-r--r--", "D drwxr-xr-x", "A lrwxrwxrwx": Windows letters, then the mode.
            const auto space = value.find(' ');
            const std::string windows = value.substr(0, space);
            if (windows.find('D') != std::string::npos) current.folder = true;
            if (space != std::string::npos) TakeMode(current, std::string_view(value).substr(space + 1));
        } else if (key == "Mode") {
            // Tar and other Unix archives: the mode alone.
            TakeMode(current, value);
        } else if (key == "Symbolic Link" || key == "Hard Link") {
            // The key alone says nothing, as it may be listed with an empty value for a member
            // that is no link.
            if (!value.empty()) current.link = true;
        }
    }
    // The last block may end with the output instead of a blank line.
    finish();
    return members;
}

std::unique_ptr<os::RunningProgram> StartList(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::string& input) {
    // -slt asks for the "Key = value" form that ParseListing reads.
    return Start(archiver, {"l", "-slt", "--", archive}, {}, input);
}

std::unique_ptr<os::RunningProgram> StartTest(const ArchiverSettings& archiver, const std::string& archive) {
    return Start(archiver, {"t", "--", archive}, {}, {}, true);
}

std::unique_ptr<os::RunningProgram> StartExtract(const ArchiverSettings& archiver, const std::string& archive,
                                                 const std::vector<std::string>& members, const std::string& folder,
                                                 bool flat, const std::string& input) {
    // -y answers the archiver's questions, so the run does not wait for a user, and -spd takes
    // member names literally. With no `members` the archiver extracts the whole archive.
    std::vector<std::string> arguments = {flat ? "e" : "x", "-y", "-spd", "-snl-", "-o" + folder, "--", archive};
    arguments.insert(arguments.end(), members.begin(), members.end());
    return Start(archiver, std::move(arguments), {}, input);
}

std::unique_ptr<os::RunningProgram> StartPack(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::vector<std::string>& files, const std::string& folder) {
    // `files` are names relative to `folder`, the run's working directory, so they are stored
    // without a folder, as BackupJob expects when it checks the listing with PlainFile().
    std::vector<std::string> arguments = {"a", "-t7z", "-mx1", "-spd", "--", archive};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return Start(archiver, std::move(arguments), folder);
}

ArchiverSettings WithoutTotalLimit(ArchiverSettings archiver) {
    // 366 days are 31,622,400,000 ms, too many for 32 bits, hence the `ull`. The caller's own
    // settings keep their timeout, which then serves as the limit for a ProgressWatch.
    archiver.timeoutMs = 366ull * 24 * 3600 * 1000;
    return archiver;
}

bool ArchiveDamaged(const std::string& output) {
    const auto says = [&](const char* words) { return output.find(words) != std::string::npos; };
    if (says("Unexpected end of archive")) return true;
    // Behind a password a wrong one reads as damage too: the archiver then asks about it.
    return (says("CRC Failed") || says("Data Error") || says("Headers Error")) && !says("Wrong password");
}

bool ArchiverFoundDiskFull(const std::string& output) {
    // "System ERROR:" and "errno=28 : No space left on device", as the archiver reports what the
    // system answered.
    static const std::regex kErrno(R"(errno\s*=\s*([0-9]+))");
    // Every number named is tried, as the first may belong to another error: "errno=28" yields 28
    // for the check.
    for (auto match = std::sregex_iterator(output.begin(), output.end(), kErrno); match != std::sregex_iterator();
         ++match)
        if (os::IsDiskFullError(std::atoi((*match)[1].str().c_str()))) return true;
    // The same kind of failure told in words only, compared with the system's own text for these
    // errors.
    for (const int error : {ENOSPC, EDQUOT, EFBIG})
        if (output.find(std::strerror(error)) != std::string::npos) return true;
    return output.find("There is not enough space on the disk") != std::string::npos;
}

BoundedExtraction::BoundedExtraction(std::unique_ptr<os::RunningProgram> run, const std::string& folder,
                                     std::uint64_t stuckMs, std::uint64_t byteLimit)
    : run_(std::move(run)), watch_(folder, stuckMs), byteLimit_(byteLimit) {}

BoundedExtraction::State BoundedExtraction::Stop(State why) {
    // The report must be taken before the reset, which destroys the run and its output. From then
    // on Run() must not be called.
    stopReport_ = RunReport(*run_);
    run_.reset();
    stopped_ = why;
    return why;
}

BoundedExtraction::State BoundedExtraction::Poll() {
    // A stopped run keeps answering with the reason it was stopped for.
    if (!run_) return stopped_;
    // Polled before the folder is measured, so that after the end the measure covers all that was
    // written. Too many bytes outrank a normal end, and an end outranks being stuck. With a limit
    // of 1000, 1000 bytes pass and 1001 are TooLarge even if the archiver succeeded.
    const bool ended = run_->Poll();
    const bool stuck = watch_.Stuck(*run_);
    // Measured again after the end too: a quick run may pass the limit between two polls.
    if (watch_.Bytes() > byteLimit_) return Stop(State::TooLarge);
    if (ended) return State::Ended;
    return stuck ? Stop(State::Stuck) : State::Running;
}

// What cannot be read counts as 0, as does a path not there yet, such as a new archive the
// archiver has still to create. An error while walking ends the walk with the sum so far.
std::uint64_t BytesUnder(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error) return 0;
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    }
    std::uint64_t bytes = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Kept apart from the walk's own error, so a file that vanishes while it is measured is
        // left out without ending the loop.
        std::error_code sizeError;
        // is_regular_file follows links, so they are ruled out separately; otherwise a link would
        // add its target's size.
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) bytes += size;
        }
    }
    return bytes;
}

ProgressWatch::ProgressWatch(std::string path, std::uint64_t limitMs)
    : path_(std::move(path)), limitMs_(limitMs), lastGrowth_(GetTickCount64()) {}

bool ProgressWatch::Stuck(const os::RunningProgram& run) {
    const std::uint64_t bytes = BytesUnder(path_);
    const std::size_t output = run.Output().size();
    const std::uint64_t now = GetTickCount64();
    // Any change counts as progress, a shrinking file too. The clock test keeps the unsigned
    // subtraction below from wrapping to a huge value. With a limit of 60000 and the last change
    // at 1000, the run is stuck from 61000 on.
    if (bytes != bytes_ || output != output_ || now < lastGrowth_) {
        bytes_ = bytes;
        output_ = output;
        lastGrowth_ = now;
        return false;
    }
    return now - lastGrowth_ >= limitMs_;
}

std::string RunReport(const os::RunningProgram& run) {
    std::string report;
    switch (run.GetState()) {
    case os::RunningProgram::State::NotStarted: return "not started: " + run.StartError();
    case os::RunningProgram::State::TimedOut: report = "timed out"; break;
    case os::RunningProgram::State::Running: report = "still running"; break;
    case os::RunningProgram::State::Exited: report = "exit " + std::to_string(run.ExitCode()); break;
    }
    // The archiver's error lines come last.
    const std::string& output = run.Output();
    // Only the tail is kept, so of 1000 bytes of output the last 400 reach the log.
    const std::size_t keep = 400;
    report += ": " + (output.size() > keep ? output.substr(output.size() - keep) : output);
    return report;
}

namespace {

const char* const kPrivatePrefix = "qlk-";
// The life lock of a private folder in use, inside it.
const char* const kPrivateLife = "in-use.lock";

}  // namespace

PrivateFolder::PrivateFolder() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / (std::string(kPrivatePrefix) + "XXXXXX")).string();
    if (error) pattern = "/tmp/" + std::string(kPrivatePrefix) + "XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        // The path stays empty, so Valid() is false; callers must ask it before they use the
        // folder.
        os::Log("private folder not made under " + pattern);
        return;
    }
    path_ = pattern + "/";
    life_ = std::make_unique<os::LifeLock>(path_ + kPrivateLife);
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    // Let go first, because the lock's file lies in the folder about to be removed.
    life_.reset();
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) os::Log("private folder " + path_ + " not removed: " + error.message());
}

void PrivateFolder::RemoveLeftBehind() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        // mkdtemp replaces six characters behind the prefix, so a name is exactly 10 long:
        // "qlk-a1B2c3" fits, "qlk-backup1" does not.
        if (name.size() != std::strlen(kPrivatePrefix) + 6 || !name.starts_with(kPrivatePrefix)) continue;
        struct stat status {};
        // lstat looks at the entry itself, so a link to a folder is passed over, as is a folder of
        // another user.
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        // Anything but Free, an undecided state included, leaves the folder alone, since its
        // program may still be using it.
        if (os::LifeOfFileThere(entry.path() / kPrivateLife) != os::LifeState::Free) continue;
        std::error_code removal;
        const std::uintmax_t removed = std::filesystem::remove_all(entry.path(), removal);
        os::Log("private folder " + entry.path().string() + " of a killed program " +
                (removal ? "not removed: " + removal.message() : "removed, " + std::to_string(removed) + " files"));
    }
}

bool RegularFileWithin(const std::string& file, std::uintmax_t limit) {
    struct stat status {};
    // A missing file gives false, and a size equal to `limit` passes. RestoreJob::Apply gives the
    // listed size as the limit, so a file shorter than listed passes here too.
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uintmax_t>(status.st_size) <= limit;
}

}  // namespace qlk::exchange
