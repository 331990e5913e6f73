#pragma once
// Backup and restore of the data files: the archive "ordk.de" with five older generations, and
// its staged restore over the program folder. Each job is a chain of archiver runs that the
// caller's timer moves on with Poll, so nothing waits on the UI thread.
#include <memory>
#include <string>
#include <vector>

#include "exchange/domain/Archiver.h"

namespace qlk::exchange {

inline constexpr const char* kBackupName = "ordk.de";
inline constexpr int kBackupGenerations = 5;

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
    // folder into `backupFolder` (with the trailing '/').
    BackupJob(ArchiverSettings archiver, DataFiles files, std::string backupFolder);
    ~BackupJob();
    // Moves the job on without waiting. The old set is untouched until the new archive has
    // been tested; then the generations move up and the new one becomes ordk.de.
    JobState Poll();
    // The user's message when Failed.
    const std::string& Failure() const { return failure_; }

private:
    JobState Fail(const std::string& message, const std::string& logLine);
    JobState Finish();

    ArchiverSettings archiver_;
    DataFiles files_;
    std::string folder_;
    std::string newArchive_;
    std::unique_ptr<PrivateFolder> stage_;
    std::vector<std::string> packed_;
    std::unique_ptr<os::RunningProgram> run_;
    int step_ = 0;
    JobState state_ = JobState::Running;
    std::string failure_;
};

class RestoreJob {
public:
    RestoreJob(ArchiverSettings archiver, DataFiles files, std::string archive);
    ~RestoreJob();
    // Done once every restored file is in place; nothing is changed unless the archive
    // extracted whole and both databases in it are sound.
    JobState Poll();
    const std::string& Failure() const { return failure_; }

private:
    JobState Fail(const std::string& message, const std::string& logLine);
    JobState Apply();

    ArchiverSettings archiver_;
    DataFiles files_;
    std::string archive_;
    std::unique_ptr<PrivateFolder> stage_;
    std::vector<std::string> names_;
    std::unique_ptr<os::RunningProgram> run_;
    int step_ = 0;
    JobState state_ = JobState::Running;
    std::string failure_;
};

// The database holds the order table and passes SQLite's quick check.
bool SoundOrderDatabase(const std::string& file);

}  // namespace qlk::exchange
