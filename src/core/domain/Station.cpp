#include "core/domain/Station.h"

#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/LifeLock.h"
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

// A station of this machine by its name and its device code; one that names no device code is
// not known to be.
bool OfThisMachine(const std::vector<std::string>& fields) {
    static const std::string device = qlk::os::DeviceCode();
    return fields.size() > kDevice && fields[kHost] == qlk::os::HostName() && fields[kDevice] == device;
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
    auto life = std::make_shared<const qlk::os::LifeLock>(file);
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

std::vector<OtherWork> OtherWorkOnOrders(TADOConnection& orders) {
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    const std::string& own = Station::ThisProcess().id;
    std::vector<OtherWork> work;
    auto add = [&](OtherWork found, const std::string& lock) {
        if (found.station == own) return;
        const qlk::os::LifeState life = Station::LifeOf(found.station, folder, lock);
        if (life == qlk::os::LifeState::Free) return;
        found.proven = life == qlk::os::LifeState::Held;
        work.push_back(std::move(found));
    };
    {
        qlk::data::CachedStatement runs = orders.Prepared(
            "select station,file,coalesce(life_lock,'') from import_journal "
            "group by station,file,coalesce(life_lock,'') order by min(id)");
        while (runs->Step())
            add({.kind = OtherWork::Kind::Import,
                 .station = runs->ColumnCell(0).ToString(),
                 .file = runs->ColumnCell(1).ToString()},
                runs->ColumnCell(2).ToString());
    }
    qlk::data::CachedStatement claims = orders.Prepared(
        "select station,coalesce(life_lock,''),count(*) from waybill_claim "
        "group by station,coalesce(life_lock,'') order by min(time)");
    while (claims->Step())
        add({.kind = OtherWork::Kind::Numbers,
             .station = claims->ColumnCell(0).ToString(),
             .orders = static_cast<int>(claims->Column(2).ToInt64())},
            claims->ColumnCell(1).ToString());
    return work;
}

std::string OtherWorkText(const OtherWork& work) {
    const std::string doing = work.kind == OtherWork::Kind::Import
                                  ? "导入“" + work.file + "”"
                                  : "为" + std::to_string(work.orders) + "个订单获取快递单号";
    if (work.proven) return Station::Named(work.station) + "正在" + doing + "，请等其完成后重试";
    return Station::Named(work.station) + "可能仍在" + doing +
           "，如确定那个程序已经结束，请重新启动本软件并按提示确认后重试";
}

}  // namespace qlk::core
