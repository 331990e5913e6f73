#pragma once
// Who a running program is, as the records it leaves in the order file name it (its claims of
// orders to number, its import runs), and whether it still runs: the one place that tells
// whether another program's work on the same files may still go on.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/LifeLock.h"

class TADOConnection;

namespace qlk::core {

// One running program, as its claims and records name it: machine, process, a token of this
// start, the machine's boot and the process's start, the machine's device code, and the pid
// namespace the process id belongs to.
struct Station {
    std::string id;
    static const Station& ThisProcess();
    // The station's life lock in the order folder `folder`, held while one of its holders lives: a
    // run takes it before it records anything under the station, so other programs that share the
    // folder see the run live wherever it runs, whatever processes they can see.
    static std::shared_ptr<const qlk::os::LifeLock> HoldLife(const std::string& id,
                                                             const std::filesystem::path& folder);
    // For a holder that leaves a record under its station: the lock stays held until this process
    // ends, however it ends, and its file stays after that, free, so other programs then take the
    // record for one of an ended program.
    static void HoldLifeUntilExit(std::shared_ptr<const qlk::os::LifeLock> life);
    // The station's program as far as it can be proven: running (Held), ended (Free) or Unknown.
    // A held life lock in the order folder `folder` proves it runs. A station of this machine
    // (its identity and a boot this machine had, whatever its name was then) whose boot has ended
    // has ended; so has one of this machine and pid namespace whose process is gone, or is another
    // process now, whatever became of its lock file (a copied or moved folder, a file removed).
    // Otherwise its lock tells, free only on the very file its record names by `lock` (the lock's
    // Identity() when the record was written) and only for a station of this machine, since a
    // shared folder's locks may not cross machines; where the folder's file system cannot lock at
    // all, its running process proves it runs. Anything else (another machine's station, one of a
    // boot this machine never had, a running process whose lock cannot be told) is Unknown.
    static qlk::os::LifeState LifeOf(const std::string& id, const std::filesystem::path& folder,
                                     const std::string& lock);
    // Whether the station's program is proven ended, so its claims and records hold nothing any more.
    static bool Ended(const std::string& id, const std::filesystem::path& folder, const std::string& lock);
    // Where the station's life lock is in `folder`.
    static std::filesystem::path LifeFile(const std::string& id, const std::filesystem::path& folder);
    // How the user knows the station's program: its computer and its process.
    static std::string Named(const std::string& id);
    // Takes the boots of this machine that it keeps of itself, and keeps the current one: a station
    // of an earlier boot is this machine's only where its boot is known so. They are kept in the
    // user's state folder on this machine ($XDG_STATE_HOME, else ~/.local/state), never in a folder
    // a machine cloned from this one may share: a clone has this machine's name and identity, and
    // its boots must never pass for this machine's.
    static void KnowBoots();
    // Where this machine keeps its boots; empty where the user has no home to keep them in.
    static std::filesystem::path BootsFile();
};

// Another program on the data of a folder, as its life lock there or its records in the order
// file name it, not proven ended.
struct OtherProgram {
    std::string station;  // empty where its lock file does not name it (an older program's)
    qlk::os::LifeState life = qlk::os::LifeState::Held;  // Held: it runs; Unknown: it may still run
    std::vector<std::string> imports;                    // the files its import runs are recorded for
    bool numbers = false;                                // it holds claims of orders to number
};

// Every program but this one whose life lock stands in the folder of the order file `orders`, or
// whose import runs or claims the file records, as long as it is not proven ended.
std::vector<OtherProgram> OtherProgramsOn(TADOConnection& orders);

// The data of a folder held by a restore from before it stages anything until its switch ends, and
// by a start while it looks at what a restore left: while it is held no program starts on the data,
// no other restore begins, and each program that started before is known by its life lock
// (OtherProgramsOn).
class DataHold {
public:
    // Takes the hold in `folder`, unless another program holds it or something else stands at its
    // name. Where the folder's files cannot be locked at all, it is taken and holds nothing.
    explicit DataHold(const std::filesystem::path& folder);
    bool Taken() const;
    // Who holds it, when it was not taken for that, as the user knows them (Station::Named);
    // empty when it was not taken because no lock can be made at its name.
    const std::string& Holder() const { return holder_; }
    // Whether another program holds it now.
    static bool Held(const std::filesystem::path& folder);

private:
    qlk::os::SoleLock lock_;
    std::string holder_;
};

}  // namespace qlk::core
