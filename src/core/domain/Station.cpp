#include "core/domain/Station.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Files.h"
#include "platform/os/LifeLock.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

// Fields of a station's id, separated by ':'.
enum StationField { kHost, kPid, kToken, kBoot, kStart, kDevice, kPidNamespace };

std::vector<std::string> StationFields(const std::string& id) {
    std::vector<std::string> fields;
    std::istringstream in(id);
    for (std::string field; std::getline(in, field, ':');) fields.push_back(field);
    return fields;
}

// The boots of this machine known so far: the current one, and those program folders keep.
struct KnownBoots {
    std::mutex mutex;
    std::set<std::string> earlier;
};
KnownBoots& Boots() {
    static KnownBoots boots;
    return boots;
}

bool BootOfThisMachine(const std::string& boot) {
    static const std::string current = qlk::os::BootId();
    if (boot == current) return true;
    std::lock_guard lock(Boots().mutex);
    return Boots().earlier.contains(boot);
}

// A station of this machine: its device code is this machine's, and its boot one this machine had,
// under whatever name; one that names no boot, by its name as well. One that names no device code
// is not known to be.
bool OfThisMachine(const std::vector<std::string>& fields) {
    static const std::string device = qlk::os::DeviceCode();
    if (fields.size() <= kDevice || fields[kDevice] != device) return false;
    if (!fields[kBoot].empty()) return BootOfThisMachine(fields[kBoot]);
    return fields[kHost] == qlk::os::HostName();
}

// Only there does a station's process id name its process: a station of another machine, of
// another pid namespace (a sandbox, a container), or one that does not name them is not this
// process's to judge by its process.
bool OfThisMachineAndPidNamespace(const std::vector<std::string>& fields) {
    static const std::string pidNamespace = qlk::os::PidNamespace();
    return fields.size() > kPidNamespace && OfThisMachine(fields) && !pidNamespace.empty() &&
           fields[kPidNamespace] == pidNamespace;
}

// A station of this machine started in an earlier boot: every process of that boot has ended,
// in whatever pid namespace it ran.
bool BootEnded(const std::vector<std::string>& fields) {
    const std::string boot = qlk::os::BootId();
    return !fields[kBoot].empty() && !boot.empty() && fields[kBoot] != boot;
}

// Whether the process of a station of this machine and pid namespace has ended.
bool ProcessEnded(const std::vector<std::string>& fields) {
    long pid = 0;
    try {
        pid = std::stol(fields[kPid]);
    } catch (const std::exception&) {
        return false;
    }
    // Another start of a process with the same id is another station too.
    if (pid == qlk::os::CurrentProcessId()) return true;
    if (!qlk::os::ProcessRunning(pid)) return true;
    // Once the id went to a later process, the id's holder is not the station's program.
    const unsigned long long start = qlk::os::ProcessStartTime(pid);
    return fields[kStart] != "0" && start != 0 && fields[kStart] != std::to_string(start);
}

}  // namespace

std::filesystem::path Station::LifeFile(const std::string& id, const std::filesystem::path& folder) {
    std::string name;
    for (char c : id) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return folder / ("qlk-live-" + name + ".lock");
}

const Station& Station::ThisProcess() {
    static const Station station = [] {
        std::random_device random;
        std::ostringstream token;
        token << std::hex << random() << random();
        const long pid = qlk::os::CurrentProcessId();
        return Station{qlk::os::HostName() + ":" + std::to_string(pid) + ":" + token.str() + ":" + qlk::os::BootId() +
                       ":" + std::to_string(qlk::os::ProcessStartTime(pid)) + ":" + qlk::os::DeviceCode() + ":" +
                       qlk::os::PidNamespace()};
    }();
    return station;
}

std::shared_ptr<const qlk::os::LifeLock> Station::HoldLife(const std::string& id, const std::filesystem::path& folder) {
    // One lock for every holder of the station in the folder: two runs of one program share it.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::weak_ptr<const qlk::os::LifeLock>> held;
    const std::filesystem::path file = LifeFile(id, folder.lexically_normal());
    std::lock_guard lock(mutex);
    std::weak_ptr<const qlk::os::LifeLock>& slot = held[file];
    if (std::shared_ptr<const qlk::os::LifeLock> life = slot.lock()) return life;
    std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
    auto life = std::make_shared<const qlk::os::LifeLock>(file, id);
    held[file] = life;
    return life;
}

void Station::HoldLifeUntilExit(std::shared_ptr<const qlk::os::LifeLock> life) {
    if (!life || !life->Held()) return;
    static std::mutex mutex;
    // Never let go of, not even by the destructors at the exit: the kernel drops the lock when the
    // process ends and leaves its file.
    static auto* kept = new std::vector<std::shared_ptr<const qlk::os::LifeLock>>;
    std::lock_guard lock(mutex);
    kept->push_back(std::move(life));
}

qlk::os::LifeState Station::LifeOf(const std::string& id, const std::filesystem::path& folder,
                                   const std::string& lock) {
    using qlk::os::LifeState;
    if (id == ThisProcess().id) return LifeState::Held;
    const std::vector<std::string> fields = StationFields(id);
    const LifeState told = qlk::os::LifeOf(LifeFile(id, folder), lock);
    if (told == LifeState::Held) return LifeState::Held;
    // A file server may keep each machine's locks to that machine: another machine's lock that
    // looks free here may be held there, and its processes are not this machine's to see.
    if (!OfThisMachine(fields)) return LifeState::Unknown;
    if (BootEnded(fields)) return LifeState::Free;
    if (OfThisMachineAndPidNamespace(fields)) {
        if (ProcessEnded(fields)) return LifeState::Free;
        // Its process runs: where nothing locks, that is all there is to tell.
        if (told == LifeState::Unknown && qlk::os::LockingOf(folder) == qlk::os::FolderLocking::Fails)
            return LifeState::Held;
    }
    return told;
}

bool Station::Ended(const std::string& id, const std::filesystem::path& folder, const std::string& lock) {
    return LifeOf(id, folder, lock) == qlk::os::LifeState::Free;
}

std::string Station::Named(const std::string& id) {
    const std::vector<std::string> fields = StationFields(id);
    const std::string process = fields.size() > kPid ? "（进程号" + fields[kPid] + "）" : std::string();
    if (OfThisMachine(fields)) return "本机的另一个程序" + process;
    return "电脑“" + (fields.empty() ? std::string() : fields[kHost]) + "”上的程序" + process;
}

std::filesystem::path Station::BootsFile() {
    std::filesystem::path state;
    if (const char* own = std::getenv("XDG_STATE_HOME"); own && *own == '/')
        state = own;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / "quillark" / "boots";
}

void Station::KnowBoots() {
    // Enough boots for records that wait for the machine's next start, however long it is off.
    constexpr std::size_t kKept = 64;
    constexpr std::size_t kLimit = 64 * 1024;
    const std::filesystem::path file = BootsFile();
    if (file.empty()) return qlk::os::Log("this machine's boots not kept: the user has no home folder");
    std::vector<std::string> boots;
    if (std::ifstream in(file, std::ios::binary); in) {
        std::string text(kLimit, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        std::istringstream lines(text);
        for (std::string boot; std::getline(lines, boot);)
            if (!boot.empty()) boots.push_back(boot);
    }
    const std::string current = qlk::os::BootId();
    {
        std::lock_guard lock(Boots().mutex);
        Boots().earlier.insert(boots.begin(), boots.end());
    }
    if (current.empty() || std::ranges::find(boots, current) != boots.end()) return;
    boots.push_back(current);
    if (boots.size() > kKept) boots.erase(boots.begin(), boots.end() - kKept);
    std::string text;
    for (const std::string& boot : boots) text += boot + "\n";
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return qlk::os::Log("this machine's boots not kept in " + file.string() + ": " + error.message());
    if (const auto failed = qlk::os::ReplaceFileContents(file.string(), text))
        qlk::os::Log("this machine's boots not kept in " + file.string() + ": " + *failed);
}

namespace {

constexpr const char* kDataHold = "qlk-restore.lock";

bool IsLifeLockFile(const std::filesystem::path& file) {
    return file.filename().string().rfind("qlk-live-", 0) == 0 && file.extension() == ".lock";
}

// The program of a life lock file found in `folder`, as its note names it and its lock tells.
std::optional<OtherProgram> ProgramOfLock(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::optional<qlk::os::LifeLockFile> found = qlk::os::ReadLifeLockFile(file);
    // A lock file that names no station, or another than its name says, is told by its lock alone.
    if (!found || Station::LifeFile(found->note, folder) != file) {
        const qlk::os::LifeState life = qlk::os::LifeOfFileThere(file);
        if (life == qlk::os::LifeState::Free) return std::nullopt;
        return OtherProgram{.life = life};
    }
    if (found->note == Station::ThisProcess().id) return std::nullopt;
    const qlk::os::LifeState life = Station::LifeOf(found->note, folder, found->identity);
    if (life == qlk::os::LifeState::Free) return std::nullopt;
    return OtherProgram{.station = found->note, .life = life};
}

// Of two things told of one program, the one that keeps it: running before perhaps running.
qlk::os::LifeState MostAlive(qlk::os::LifeState a, qlk::os::LifeState b) {
    using qlk::os::LifeState;
    if (a == LifeState::Held || b == LifeState::Held) return LifeState::Held;
    return a == LifeState::Unknown || b == LifeState::Unknown ? LifeState::Unknown : LifeState::Free;
}

}  // namespace

std::vector<OtherProgram> OtherProgramsOn(TADOConnection& orders) {
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    const std::string& own = Station::ThisProcess().id;
    std::vector<OtherProgram> programs;
    auto of = [&](const std::string& station) -> OtherProgram& {
        auto found = std::ranges::find_if(programs, [&](const OtherProgram& p) { return p.station == station; });
        if (found != programs.end()) return *found;
        return programs.emplace_back(OtherProgram{.station = station, .life = qlk::os::LifeState::Free});
    };
    std::error_code error;
    std::vector<std::filesystem::path> locks;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (IsLifeLockFile(entry.path())) locks.push_back(entry.path());
    std::ranges::sort(locks);
    for (const std::filesystem::path& lock : locks) {
        const std::optional<OtherProgram> found = ProgramOfLock(lock, folder);
        if (!found) continue;
        if (found->station.empty()) {
            programs.push_back(*found);
            continue;
        }
        OtherProgram& program = of(found->station);
        program.life = MostAlive(program.life, found->life);
    }
    // Records of work a program's lock file no longer shows (removed by hand, another machine's).
    auto recorded = [&](const std::string& station, const std::string& lock) -> OtherProgram* {
        if (station == own) return nullptr;
        const qlk::os::LifeState life = Station::LifeOf(station, folder, lock);
        if (life == qlk::os::LifeState::Free) return nullptr;
        OtherProgram& program = of(station);
        program.life = MostAlive(program.life, life);
        return &program;
    };
    {
        qlk::data::CachedStatement runs = orders.Prepared(
            "select station,file,coalesce(life_lock,'') from import_journal "
            "group by station,file,coalesce(life_lock,'') order by min(id)");
        while (runs->Step())
            if (OtherProgram* program = recorded(runs->ColumnCell(0).ToString(), runs->ColumnCell(2).ToString())) {
                const std::string file = runs->ColumnCell(1).ToString();
                if (std::ranges::find(program->imports, file) == program->imports.end())
                    program->imports.push_back(file);
            }
    }
    qlk::data::CachedStatement claims = orders.Prepared(
        "select station,coalesce(life_lock,'') from waybill_claim group by station,coalesce(life_lock,'') "
        "order by min(time)");
    while (claims->Step())
        if (OtherProgram* program = recorded(claims->ColumnCell(0).ToString(), claims->ColumnCell(1).ToString()))
            program->numbers = true;
    std::erase_if(programs, [](const OtherProgram& p) { return p.life == qlk::os::LifeState::Free; });
    return programs;
}

DataHold::DataHold(const std::filesystem::path& folder) : lock_(folder / kDataHold, Station::ThisProcess().id) {
    if (lock_.State() != qlk::os::SoleLock::Outcome::Taken) return;
    const std::optional<qlk::os::LifeLockFile> found = qlk::os::ReadLifeLockFile(folder / kDataHold);
    holder_ = found ? Station::Named(found->note) : "另一个程序";
}

bool DataHold::Taken() const {
    // Where the folder's files cannot be locked, the hold is as good as the folder lets it be.
    return lock_.State() == qlk::os::SoleLock::Outcome::Held || lock_.State() == qlk::os::SoleLock::Outcome::NoLocking;
}

bool DataHold::Held(const std::filesystem::path& folder) {
    return qlk::os::LifeOfFileThere(folder / kDataHold) == qlk::os::LifeState::Held;
}

}  // namespace qlk::core
