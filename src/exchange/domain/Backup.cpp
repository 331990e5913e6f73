#include "exchange/domain/Backup.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/data/DatabaseFiles.h"
#include "platform/os/Log.h"

namespace fs = std::filesystem;

namespace qlk::exchange {

namespace {

constexpr const char* kOrderDb = "order.dba";
constexpr const char* kArchiveDb = "backup.dba";
constexpr const char* kMarker = "wetcn.dba";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Why an archiver run failed, in the user's words.
std::string RunFailure(const os::RunningProgram& run) {
    switch (run.GetState()) {
    case os::RunningProgram::State::NotStarted: return "压缩程序无法启动，请重新安装软件";
    case os::RunningProgram::State::TimedOut: return "压缩程序超时未完成，已停止";
    default: break;
    }
    if (run.ExitCode() == 2) return "文件无法读取，可能已损坏或不是备份文件";
    return "压缩程序出错（代码" + std::to_string(run.ExitCode()) + "）";
}

// Replaces `to` with a copy of `from` through a temporary file beside it and a rename.
bool ReplaceByRename(const std::string& from, const std::string& to) {
    const std::string temporary = to + ".new";
    std::error_code error;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(temporary, to, error);
    if (!error) return true;
    os::Log("file " + to + " not replaced: " + error.message());
    fs::remove(temporary, error);
    return false;
}

}  // namespace

bool SoundOrderDatabase(const std::string& file) { return data::SoundDatabase(file, "shou"); }

// ---- backup

BackupJob::BackupJob(ArchiverSettings archiver, DataFiles files, std::string backupFolder)
    : archiver_(std::move(archiver)), files_(std::move(files)), folder_(std::move(backupFolder)) {
    newArchive_ = folder_ + kBackupName + ".new";
    stage_ = std::make_unique<PrivateFolder>();
    if (!stage_->Valid()) {
        Fail("临时文件夹无法建立", "backup: no private folder");
        return;
    }
    const std::string stage = stage_->Path();
    if (!data::SnapshotDatabase(files_.orderFile, stage + kOrderDb) ||
        !data::SnapshotDatabase(files_.archiveFile, stage + kArchiveDb)) {
        Fail("数据库无法读取", "backup: snapshot failed");
        return;
    }
    packed_ = {kOrderDb, kArchiveDb};
    // Settings files and the marker come from the program folder as they are; in LAN mode its
    // idle databases stay out, the share's snapshots stand for them.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(files_.programDir, error)) {
        const std::string name = entry.path().filename().string();
        if (!EndsWith(name, ".dba") || name == kOrderDb || name == kArchiveDb) continue;
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        fs::copy_file(entry.path(), stage + name, error);
        if (error) {
            Fail("数据文件无法读取", "backup: " + name + " not copied: " + error.message());
            return;
        }
        packed_.push_back(name);
    }
    std::sort(packed_.begin(), packed_.end());
    fs::remove(newArchive_, error);
    run_ = StartPack(archiver_, newArchive_, packed_, stage);
}

BackupJob::~BackupJob() {
    run_.reset();
    if (state_ != JobState::Done) {
        std::error_code error;
        fs::remove(newArchive_, error);
    }
}

JobState BackupJob::Fail(const std::string& message, const std::string& logLine) {
    os::Log(logLine);
    run_.reset();
    std::error_code error;
    fs::remove(newArchive_, error);
    failure_ = "数据备份失败：" + message + "。原有备份文件未改动。";
    state_ = JobState::Failed;
    return state_;
}

JobState BackupJob::Poll() {
    if (state_ != JobState::Running) return state_;
    if (!run_->Poll()) return state_;
    if (!run_->Succeeded()) return Fail(RunFailure(*run_), "backup: archiver " + RunReport(*run_));
    switch (step_++) {
    case 0: run_ = StartTest(archiver_, newArchive_); return state_;
    case 1: run_ = StartList(archiver_, newArchive_); return state_;
    default: break;
    }
    std::set<std::string> listed;
    for (const auto& member : ParseListing(run_->Output()))
        if (member.PlainFile()) listed.insert(member.path);
    for (const auto& name : packed_)
        if (!listed.contains(name)) return Fail("备份文件不完整", "backup: " + name + " missing from the new archive");
    return Finish();
}

JobState BackupJob::Finish() {
    run_.reset();
    // Each generation moves up whatever the one before did; a missing file is skipped.
    std::error_code error;
    auto generation = [&](int n) { return folder_ + "ordk" + (n ? "_" + std::to_string(n) : "") + ".de"; };
    fs::remove(generation(kBackupGenerations), error);
    for (int n = kBackupGenerations - 1; n >= 0; --n) {
        if (!fs::exists(generation(n), error)) continue;
        fs::rename(generation(n), generation(n + 1), error);
        if (error) os::Log("backup generation " + generation(n) + " not moved: " + error.message());
    }
    fs::rename(newArchive_, generation(0), error);
    if (error) return Fail("新备份文件无法改名为ordk.de", "backup: new archive not renamed: " + error.message());
    state_ = JobState::Done;
    return state_;
}

// ---- restore

RestoreJob::RestoreJob(ArchiverSettings archiver, DataFiles files, std::string archive)
    : archiver_(std::move(archiver)), files_(std::move(files)), archive_(std::move(archive)) {
    stage_ = std::make_unique<PrivateFolder>();
    if (!stage_->Valid()) {
        Fail("临时文件夹无法建立", "restore: no private folder");
        return;
    }
    run_ = StartList(archiver_, archive_);
}

RestoreJob::~RestoreJob() = default;

JobState RestoreJob::Fail(const std::string& message, const std::string& logLine) {
    os::Log(logLine);
    run_.reset();
    failure_ = "数据恢复失败：" + message + "。";
    state_ = JobState::Failed;
    return state_;
}

JobState RestoreJob::Poll() {
    if (state_ != JobState::Running) return state_;
    if (!run_->Poll()) return state_;
    if (!run_->Succeeded()) return Fail(RunFailure(*run_) + "，数据未改动", "restore: archiver " + RunReport(*run_));
    if (step_++ == 0) {
        // Only data files stored without a folder: nothing else of an archive reaches the
        // program folder.
        for (const auto& member : ParseListing(run_->Output()))
            if (member.PlainFile() && EndsWith(member.path, ".dba")) names_.push_back(member.path);
        const auto has = [&](const char* name) { return std::ranges::find(names_, name) != names_.end(); };
        if (!has(kOrderDb) || !has(kArchiveDb))
            return Fail("备份文件中没有订单数据库，数据未改动", "restore: no databases in " + archive_);
        run_ = StartExtract(archiver_, archive_, names_, stage_->Path(), false);
        return state_;
    }
    return Apply();
}

JobState RestoreJob::Apply() {
    run_.reset();
    const std::string stage = stage_->Path();
    for (const auto& name : names_)
        if (!RegularFileWithin(stage + name, UINTMAX_MAX))
            return Fail("备份文件不完整，数据未改动", "restore: " + name + " not extracted as a file");
    for (const char* name : {kOrderDb, kArchiveDb})
        if (!SoundOrderDatabase(stage + name))
            return Fail("备份文件中的数据库已损坏，数据未改动", std::string("restore: damaged ") + name);
    if (!data::OverwriteDatabase(stage + kOrderDb, files_.orderFile) ||
        !data::OverwriteDatabase(stage + kArchiveDb, files_.archiveFile))
        return Fail("数据库无法写入，请关闭其他使用数据的程序后重试", "restore: databases not written");
    for (const auto& name : names_) {
        if (name == kOrderDb || name == kArchiveDb) continue;
        if (!ReplaceByRename(stage + name, files_.programDir + name))
            return Fail("设置文件无法写入", "restore: " + name + " not written");
    }
    state_ = JobState::Done;
    return state_;
}

}  // namespace qlk::exchange
