#pragma once
// Backup and restore of the data files: the archive "ordk.de" with five older generations, and
// its staged restore over the program folder. Each job is a chain of archiver runs and of work on
// a thread of its own (copying, checking and switching databases) that the caller's timer moves on
// with Poll, so nothing waits on the UI thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/domain/Station.h"
#include "exchange/domain/Archiver.h"
#include "platform/os/StagedInstall.h"

namespace qlk::exchange {

inline constexpr const char* kBackupName = "ordk.de";
inline constexpr int kBackupGenerations = 5;

// A restore's files wait in the program folder, on the disk of the files they replace, until the
// switch; its plan names the settings files to move.
inline constexpr os::StagedSet kRestoreSet{"restoring", "restore.plan"};
// Disk space a restore leaves free beyond what its files and the switch's journals take.
inline constexpr std::uint64_t kRestoreDiskMargin = 64ull << 20;

enum class JobState { Running, Done, Failed };

// Where the data files are: the settings files and the marker in the program folder, the two
// databases in the program folder or, in LAN mode, on the share.
struct DataFiles {
    std::string programDir;  // with the trailing '/'
    std::string orderFile;
    std::string archiveFile;
};

class BackupJob {
public:
    // Packs consistent copies of the databases and every other *.dba file of the program
    // folder into `backupFolder` (with the trailing '/'). The copies are made on a thread of the
    // job's own.
    BackupJob(ArchiverSettings archiver, DataFiles files, std::string backupFolder);
    // A copy under way is stopped and waited for.
    ~BackupJob();
    // Moves the job on without waiting. The old set is untouched until the new archive has
    // been tested; then the generations move up and the new one becomes ordk.de.
    JobState Poll();
    // The user's message when Failed.
    const std::string& Failure() const { return failure_; }
    // How far the job is, for the busy window: while the databases are copied, the megabytes
    // copied of the megabytes to copy; then the megabytes of the new archive written.
    bool Copying() const { return copying_.joinable(); }
    std::uint64_t BytesCopied() const;
    std::uint64_t BytesToCopy() const { return toCopy_; }
    std::uint64_t BytesWritten() const { return watch_ ? watch_->Bytes() : 0; }
    // Until the generations move the user may stop the job, which leaves the backup set as it was.
    bool Cancellable() const { return !finishing_.joinable() && state_ == JobState::Running; }

private:
    JobState Fail(const std::string& message, const std::string& logLine);
    // On the job's thread: the databases' snapshots and the other files into the private folder;
    // what failed, in the user's words and the log's, stays empty when nothing did.
    void Copy();
    // On the job's thread, once the new archive is tested: the copies go, the generations move up
    // and the new archive becomes ordk.de; what failed as Copy says.
    void Finish();
    JobState StartPacking();

    ArchiverSettings archiver_;
    DataFiles files_;
    std::string folder_;
    std::string newArchive_;
    // Held beside the new archive while the job may write it: a kill leaves it free, and the
    // archive is then known as a killed job's (RemoveWhatKilledBackupsLeft).
    std::unique_ptr<os::LifeLock> writing_;
    std::unique_ptr<PrivateFolder> stage_;
    std::vector<std::string> packed_;
    std::unique_ptr<os::RunningProgram> run_;
    std::unique_ptr<ProgressWatch> watch_;
    int step_ = 0;
    JobState state_ = JobState::Running;
    std::string failure_;
    std::uint64_t toCopy_ = 0;
    // What failed on the job's thread, in the user's words and the log's.
    std::string besideFailure_, besideLog_;
    std::atomic<bool> copied_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    std::thread copying_, finishing_;
};

class RestoreJob {
public:
    // `onSwitchStep` is told each step of the switch (see FinishInterruptedRestore).
    RestoreJob(ArchiverSettings archiver, DataFiles files, std::string archive,
               os::InstallStepObserver onSwitchStep = {});
    ~RestoreJob();
    // Done once every restored file is in place. Nothing is changed unless the archive fits on
    // the disk, extracted whole, both databases in it are sound and no other connection holds
    // the databases in place; then the switch is recorded first, so that a kill or a failure
    // part way is finished by the next start.
    JobState Poll();
    const std::string& Failure() const { return failure_; }
    // Failed part way through the switch: the next start of the program finishes it.
    bool FinishesAtNextStart() const { return finishesAtNextStart_; }
    // How far the job is, for the busy window.
    std::string Progress() const;
    // Programs on the data that cannot be told running or ended (core::OtherPrograms, Unknown) and
    // that the seller says have ended, by their stations: they do not keep the switch back.
    void TakeAsEnded(std::vector<std::string> stations) { endedBySeller_ = std::move(stations); }
    // Until the switch is recorded the user may stop the job, which changes nothing; from then on
    // it goes to its end. Ending the job (the program's exit) stops even the switch, which the
    // next start then finishes.
    bool Cancellable() const { return applyStep_ < kSwitching; }

private:
    JobState Fail(const std::string& message, const std::string& logLine);
    // Lets go of the data's hold, and first of what the job staged unless its switch needs it.
    void LetGo();
    JobState Extract(const std::vector<ArchiveMember>& members);
    // On the job's thread: the extracted files checked, then the switch.
    void Apply();
    // How far the extraction is, 0 to 100.
    int Percent() const;

    enum ApplyStep { kExtracting, kChecking, kSwitching, kApplied };

    ArchiverSettings archiver_;
    DataFiles files_;
    std::string archive_;
    os::InstallStepObserver onSwitchStep_;
    // Held from before the job stages anything until it ends, or its switch is left to the next start.
    std::unique_ptr<const core::DataHold> hold_;
    std::string stage_;
    std::vector<ArchiveMember> members_;
    std::uint64_t listedBytes_ = 0;
    std::unique_ptr<os::RunningProgram> run_;
    std::unique_ptr<BoundedExtraction> extraction_;
    JobState state_ = JobState::Running;
    bool finishesAtNextStart_ = false;
    std::string failure_;
    std::vector<std::string> endedBySeller_;
    // The apply's thread writes its outcome above before it sets kApplied.
    std::atomic<int> applyStep_{kExtracting};
    std::atomic<int> switchPercent_{0};
    std::atomic<bool> stop_{false};
    std::thread applying_;
};

struct RestoreFinish {
    bool finished = true;
    // When not finished: what stands in the way, in the user's words, to be followed by what to
    // do next (a database held by another program, the disk space needed and free).
    std::string obstacle;
};

// Removes what killed backups left: the new archive beside the archive last used (the settings of
// the program folder `programDir` name it) and the copies of the databases in the temporary
// folder. Only what a killed job of this program provably left goes, never what a job still writes.
void RemoveWhatKilledBackupsLeft(const std::string& programDir);

// Finishes a restore whose switch was recorded but not completed (a kill, a failure): the staged
// databases are copied into those in place, then the settings files moved in. Without a plan,
// what a restore staged before it got so far is removed. Not finished when a recorded switch is
// still not complete; its plan stays, and no database may be opened on the mixed set. `onStep` is
// told 0 once the plan is read, then after each database is copied and its staged file removed,
// then the steps of FinishInstall.
RestoreFinish FinishInterruptedRestore(const std::string& programDir, const os::InstallStepObserver& onStep = {});

// What keeps a restore from switching the files among the other programs on the data: those that
// run, named with what they do, or else those that may still run and that the seller has not said
// ended (by their stations in `endedBySeller`). Empty when none does.
std::string ProgramsInTheWay(const std::vector<core::OtherProgram>& programs,
                             const std::vector<std::string>& endedBySeller = {});
// What a restore asks of the programs on the data that may still run: 是 takes them for ended, 否
// (the default) restores nothing.
std::string ProgramsPerhapsRunningQuestion(const std::vector<core::OtherProgram>& programs);
// A refusal as the restore's failure says it: "数据恢复失败：…，数据未改动。".
std::string RestoreRefusedText(const std::string& why);

// The database holds the order table and passes SQLite's quick check.
bool SoundOrderDatabase(const std::string& file);

}  // namespace qlk::exchange
