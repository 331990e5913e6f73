#include "exchange/domain/Backup.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "core/domain/SchemaCheck.h"
#include "core/domain/Settings.h"
#include "core/domain/Station.h"
#include "exchange/domain/ImportJournal.h"
#include "platform/data/ADO.h"
#include "platform/data/DatabaseFiles.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/LifeLock.h"
#include "platform/os/Log.h"

namespace fs = std::filesystem;

namespace qlk::exchange {

namespace {

constexpr const char* kOrderDb = "order.dba";
constexpr const char* kArchiveDb = "backup.dba";
constexpr const char* kMarker = "wetcn.dba";
constexpr const char* kStuck = "压缩程序超时未完成，已停止";
constexpr const char* kUnchanged = "，数据未改动";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

constexpr const char* kBackupDiskFull = "备份文件所在的磁盘已满，请清理磁盘或更换备份文件位置后重试";
constexpr const char* kProgramDiskFull = "软件所在的磁盘已满，请清理磁盘后重试";

// Why an archiver run failed, in the user's words; `diskFull` says so of the disk it writes on.
std::string RunFailure(const os::RunningProgram& run, const char* diskFull = nullptr) {
    switch (run.GetState()) {
    case os::RunningProgram::State::NotStarted: return "压缩程序无法启动，请重新安装软件";
    case os::RunningProgram::State::TimedOut: return kStuck;
    default: break;
    }
    if (diskFull && run.ExitCode() != 0 && ArchiverFoundDiskFull(run.Output())) return diskFull;
    if (run.ExitCode() == 2) return "文件无法读取，可能已损坏或不是备份文件";
    return "压缩程序出错（代码" + std::to_string(run.ExitCode()) + "）";
}

std::uint64_t SizeOf(const std::string& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

// Takes out of the order file's copy every import that had not ended when it was taken: the rows
// it had stored, but those changed since, and its record. Restored on any machine, under any
// name, the copy then holds no half of an import and no record that no start would ever take out.
data::Snapshot LeaveOutUnendedImports(const std::string& orderCopy) {
    try {
        TADOConnection orders;
        orders.SetConnectionString(orderCopy);
        orders.Open();
        for (const UndoneImport& undone : UndoCutOffImports(orders, RunsToUndo::Every))
            os::Log("backup: the unended import of " + undone.file + " left out, " + std::to_string(undone.orders) +
                    " rows taken out, " + std::to_string(undone.keptNumbers.size()) + " kept");
        return data::Snapshot::Written;
    } catch (const core::ESchemaMissing& e) {
        // An order file of an older layout keeps no import records.
        os::LogSwallowed("backup: no import records", e);
        return data::Snapshot::Written;
    } catch (const std::exception& e) {
        os::LogSwallowed("backup: unended imports not left out", e);
        return os::IsDiskFull(e) ? data::Snapshot::Full : data::Snapshot::Failed;
    }
}

// What a program does on the data, as its records tell; empty for none.
std::string Doing(const core::OtherProgram& program) {
    std::string doing;
    for (const std::string& file : program.imports) doing += (doing.empty() ? "导入“" : "、导入“") + file + "”";
    if (program.numbers) doing += doing.empty() ? "获取快递单号" : "、获取快递单号";
    return doing;
}

// Each program by its computer and process, with what it does: "本机的另一个程序（进程号12）正在导入“a.csv”".
std::string EachNamed(const std::vector<const core::OtherProgram*>& programs, const char* is) {
    std::string text;
    for (const core::OtherProgram* program : programs) {
        const std::string doing = Doing(*program);
        text += (text.empty() ? "" : "，") +
                (program->station.empty() ? std::string("另一个程序") : core::Station::Named(program->station)) + is +
                (doing.empty() ? "运行" : doing);
    }
    return text;
}

std::vector<const core::OtherProgram*> Living(const std::vector<core::OtherProgram>& programs, os::LifeState life) {
    std::vector<const core::OtherProgram*> living;
    for (const core::OtherProgram& program : programs)
        if (program.life == life) living.push_back(&program);
    return living;
}

std::string ThatProgram(std::size_t count) { return count > 1 ? "这些程序" : "那个程序"; }

// The programs on the data of `orderFile`, read through a connection of its own.
std::vector<core::OtherProgram> ProgramsOnFile(const std::string& orderFile) {
    TADOConnection orders;
    orders.SetConnectionString(orderFile);
    orders.Open();
    return core::OtherProgramsOn(orders);
}

// What keeps a restore or a start from the hold of the data, in the user's words; `wait` tells
// what to do where another program holds it.
std::string HoldRefusal(const core::DataHold& hold, const std::string& wait) {
    if (hold.Holder().empty()) return "软件文件夹中的“qlk-restore.lock”无法建立，请检查软件所在的文件夹";
    return hold.Holder() + "正在恢复数据，" + wait;
}

// Where a backup job's life lock is, beside the new archive it writes.
std::string NewArchiveLife(const std::string& newArchive) { return newArchive + ".lock"; }

// The temporary folder's disk is full: the user is told which folder it holds.
std::string TemporaryDiskFull() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    return "临时文件夹" + (error ? std::string() : "（" + folder.string() + "）") +
           "所在的磁盘已满，请清理该磁盘后重试";
}

}  // namespace

bool SoundOrderDatabase(const std::string& file) { return data::SoundDatabase(file, "shou"); }

std::string ProgramsInTheWay(const std::vector<core::OtherProgram>& programs,
                             const std::vector<std::string>& endedBySeller) {
    if (const auto running = Living(programs, os::LifeState::Held); !running.empty()) {
        const bool working =
            std::ranges::any_of(running, [](const core::OtherProgram* p) { return !Doing(*p).empty(); });
        return EachNamed(running, "正在") + "；恢复数据时不能有其他程序使用这些数据，请" +
               (working ? "等其完成并关闭" : "关闭") + ThatProgram(running.size()) + "后重试";
    }
    std::vector<const core::OtherProgram*> perhaps = Living(programs, os::LifeState::Unknown);
    std::erase_if(perhaps, [&](const core::OtherProgram* p) {
        return std::ranges::find(endedBySeller, p->station) != endedBySeller.end();
    });
    if (perhaps.empty()) return {};
    return EachNamed(perhaps, "可能仍在") + "，无法确定" + ThatProgram(perhaps.size()) +
           "是否已经结束；如确定已经结束，请重新恢复并在询问时选择“是”";
}

std::string ProgramsPerhapsRunningQuestion(const std::vector<core::OtherProgram>& programs) {
    const auto perhaps = Living(programs, os::LifeState::Unknown);
    const std::string that = ThatProgram(perhaps.size());
    return EachNamed(perhaps, "可能仍在") + "，无法确定" + that + "是否已经结束。恢复数据将替换这些数据，" + that +
           "此后写入的数据将会丢失。\n如确定" + that + "已经结束，请点“是”继续恢复；否则请点“否”，关闭" + that +
           "后再恢复。";
}

std::string RestoreRefusedText(const std::string& why) { return "数据恢复失败：" + why + kUnchanged + "。"; }

// ---- backup

BackupJob::BackupJob(ArchiverSettings archiver, DataFiles files, std::string backupFolder)
    : archiver_(std::move(archiver)), files_(std::move(files)), folder_(std::move(backupFolder)) {
    newArchive_ = folder_ + kBackupName + ".new";
    writing_ = std::make_unique<os::LifeLock>(NewArchiveLife(newArchive_));
    stage_ = std::make_unique<PrivateFolder>();
    if (!stage_->Valid()) {
        Fail("临时文件夹无法建立", "backup: no private folder");
        return;
    }
    toCopy_ = SizeOf(files_.orderFile) + SizeOf(files_.archiveFile);
    copying_ = std::thread([this] {
        Copy();
        copied_ = true;
    });
}

BackupJob::~BackupJob() {
    stop_ = true;
    if (copying_.joinable()) copying_.join();
    if (finishing_.joinable()) finishing_.join();
    run_.reset();
    if (state_ != JobState::Done) {
        std::error_code error;
        fs::remove(newArchive_, error);
    }
}

std::uint64_t BackupJob::BytesCopied() const {
    if (!stage_ || !stage_->Valid()) return 0;
    return SizeOf(stage_->Path() + kOrderDb) + SizeOf(stage_->Path() + kArchiveDb);
}

void BackupJob::Copy() {
    const std::string stage = stage_->Path();
    auto failed = [this](const std::string& message, const std::string& logLine) {
        besideFailure_ = message;
        besideLog_ = logLine;
    };
    data::Snapshot copied = data::SnapshotDatabase(files_.orderFile, stage + kOrderDb, &stop_);
    if (copied == data::Snapshot::Written)
        copied = data::SnapshotDatabase(files_.archiveFile, stage + kArchiveDb, &stop_);
    if (copied != data::Snapshot::Written)
        return failed(copied == data::Snapshot::Full ? TemporaryDiskFull() : "数据库无法读取",
                      "backup: snapshot failed");
    if (const data::Snapshot left = LeaveOutUnendedImports(stage + kOrderDb); left != data::Snapshot::Written)
        return failed(left == data::Snapshot::Full ? TemporaryDiskFull() : "临时文件无法写入",
                      "backup: the order file's copy not written");
    std::vector<std::string> packed = {kOrderDb, kArchiveDb};
    // Settings files and the marker come from the program folder as they are; in LAN mode its
    // idle databases stay out, the share's snapshots stand for them.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(files_.programDir, error)) {
        const std::string name = entry.path().filename().string();
        if (!EndsWith(name, ".dba") || name == kOrderDb || name == kArchiveDb) continue;
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        fs::copy_file(entry.path(), stage + name, error);
        if (error) return failed("数据文件无法读取", "backup: " + name + " not copied: " + error.message());
        packed.push_back(name);
    }
    std::sort(packed.begin(), packed.end());
    packed_ = std::move(packed);
}

JobState BackupJob::StartPacking() {
    copying_.join();
    if (!besideFailure_.empty()) return Fail(besideFailure_, besideLog_);
    std::error_code error;
    fs::remove(newArchive_, error);
    run_ = StartPack(WithoutTotalLimit(archiver_), newArchive_, packed_, stage_->Path());
    watch_ = std::make_unique<ProgressWatch>(newArchive_, archiver_.timeoutMs);
    return state_;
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
    if (copying_.joinable()) return copied_ ? StartPacking() : JobState::Running;
    if (finishing_.joinable()) {
        if (!finished_) return JobState::Running;
        finishing_.join();
        if (!besideFailure_.empty()) return Fail(besideFailure_, besideLog_);
        state_ = JobState::Done;
        return state_;
    }
    if (state_ != JobState::Running) return state_;
    if (!run_->Poll()) {
        if (watch_->Stuck(*run_)) return Fail(kStuck, "backup: archiver made no progress: " + RunReport(*run_));
        return state_;
    }
    if (!run_->Succeeded()) return Fail(RunFailure(*run_, kBackupDiskFull), "backup: archiver " + RunReport(*run_));
    switch (step_++) {
    case 0:
        run_ = StartTest(WithoutTotalLimit(archiver_), newArchive_);
        watch_ = std::make_unique<ProgressWatch>(newArchive_, archiver_.timeoutMs);
        return state_;
    case 1: run_ = StartList(archiver_, newArchive_); return state_;
    default: break;
    }
    std::set<std::string> listed;
    for (const auto& member : ParseListing(run_->Output()))
        if (member.PlainFile()) listed.insert(member.path);
    for (const auto& name : packed_)
        if (!listed.contains(name)) return Fail("备份文件不完整", "backup: " + name + " missing from the new archive");
    run_.reset();
    // Big files take their time to go: the copies and the oldest generation go on the job's thread.
    finishing_ = std::thread([this] {
        Finish();
        finished_ = true;
    });
    return JobState::Running;
}

void BackupJob::Finish() {
    stage_.reset();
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
    if (error) {
        besideFailure_ = "新备份文件无法改名为ordk.de";
        besideLog_ = "backup: new archive not renamed: " + error.message();
    }
}

// ---- restore

namespace {

// What a backup of this program holds and a restore brings back: the databases, the settings
// files and the marker. Whatever else an archive holds stays in it.
constexpr const char* kRestoredFiles[] = {kOrderDb, kArchiveDb, "daviz.dba", "rm.dba", kMarker};

bool Restored(const std::string& name) {
    return std::ranges::any_of(kRestoredFiles, [&](const char* file) { return name == file; });
}

fs::path Staged(const fs::path& programDir) { return programDir / kRestoreSet.folder; }

std::uint64_t Megabytes(std::uint64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; }

std::uint64_t Sum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Disk space a database's switch takes beyond the files on the disk: its target grown to the new
// size, and the target's old content in its journal until the copy is committed.
std::uint64_t SwitchBytes(std::uint64_t newSize, const std::string& target) {
    const std::uint64_t old = SizeOf(target);
    return Sum(newSize > old ? newSize - old : 0, old);
}

std::uint64_t Available(const fs::path& programDir) {
    std::error_code error;
    const auto space = fs::space(programDir, error);
    return error ? 0 : space.available;
}

struct Switch {
    enum Kind { Done, NothingChanged, Unfinished } kind = Done;
    // The user's words for what stood in the way, when not Done.
    std::string obstacle;
};

// Why the switch could not write `name`, in the user's words, to be followed by what to do next.
std::string NotWritten(const fs::path& programDir, const char* name, data::Overwrite why) {
    const std::string file = name;
    switch (why) {
    case data::Overwrite::Full: {
        std::uint64_t needed = 0;
        for (const char* database : {kOrderDb, kArchiveDb}) {
            const fs::path staged = Staged(programDir) / database;
            std::error_code error;
            if (fs::exists(fs::symlink_status(staged, error)))
                needed = Sum(needed, SwitchBytes(SizeOf(staged.string()), (programDir / database).string()));
        }
        return file + "无法写入：磁盘空间不足，完成恢复还需要" + std::to_string(Megabytes(needed)) +
               "MB，软件所在磁盘只有" + std::to_string(Available(programDir) >> 20) + "MB可用，请清理磁盘";
    }
    case data::Overwrite::Held: return file + "正被其他程序使用，无法写入，请关闭其他使用数据的程序";
    case data::Overwrite::Stopped: return file + "的写入因软件退出而中止";
    default: return file + "无法写入，请检查软件所在的磁盘";
    }
}

// The recorded switch: databases by SQLite's online copy into the files in place (other
// connections keep their files and see the restored data), then the settings files by rename.
// A database's staged copy goes once it is copied, so an interrupted switch copies only what is
// left; copying it again is harmless.
// `percent`, when given, is told how far the databases' copies are, 0 to 100; `stop` ends the
// switch between two slices of a copy.
Switch SwitchRestoredSet(const fs::path& programDir, const os::InstallStepObserver& onStep,
                         const std::function<void(int)>& percent = {}, data::StopFlag stop = nullptr) {
    int step = 0;
    auto stepDone = [&] {
        if (onStep) onStep(step);
        ++step;
    };
    stepDone();
    std::uint64_t total = 0, copied = 0;
    for (const char* name : {kOrderDb, kArchiveDb}) total += SizeOf((Staged(programDir) / name).string());
    bool changed = false;
    for (const char* name : {kOrderDb, kArchiveDb}) {
        const fs::path staged = Staged(programDir) / name;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(staged, error))) {
            changed = true;
            continue;
        }
        const std::uint64_t size = SizeOf(staged.string());
        const data::CopyProgress told = [&](int done) {
            if (percent && total > 0) percent(static_cast<int>((copied + size * done / 100) * 100 / total));
        };
        const data::Overwrite written =
            data::OverwriteDatabase(staged.string(), (programDir / name).string(), told, stop);
        copied += size;
        if (written != data::Overwrite::Written) {
            os::Log(std::string("restore: ") + name + " not copied into place");
            return {changed ? Switch::Unfinished : Switch::NothingChanged, NotWritten(programDir, name, written)};
        }
        os::Log(std::string("restore: ") + name + " copied into place");
        changed = true;
        stepDone();
        fs::remove(staged, error);
        if (error) {
            os::Log("restore: staged " + staged.string() + " not removed: " + error.message());
            return {Switch::Unfinished, "恢复的临时文件无法删除，请检查软件所在的磁盘"};
        }
        stepDone();
    }
    const int first = step;
    const os::InstallOutcome moved = os::FinishInstall(
        programDir, [&](int installStep) { onStep ? onStep(first + installStep) : void(); }, kRestoreSet);
    for (const std::string& failure : moved.failures) os::Log("restore: " + failure);
    os::Log("restore: " + std::to_string(moved.moved) + " settings files moved into place");
    if (moved.failures.empty() && !os::InstallPlanPending(programDir, kRestoreSet)) return {};
    return {Switch::Unfinished, "设置文件无法移入软件文件夹，请检查软件所在的磁盘"};
}

}  // namespace

void RemoveWhatKilledBackupsLeft(const std::string& programDir) {
    PrivateFolder::RemoveLeftBehind();
    std::string archive;
    try {
        archive = TIniFile(core::SettingsFile(programDir)).ReadString("sec1", "dir", "");
    } catch (const std::exception& e) {
        os::LogSwallowed("backup: the folder of the archive last used not read", e);
        return;
    }
    if (archive.empty()) return;
    const std::string newArchive = (fs::path(archive).parent_path() / kBackupName).string() + ".new";
    const std::string life = NewArchiveLife(newArchive);
    // No lock file: not known to be a job's of this program, nor that it ended.
    if (os::LifeOfFileThere(life) != os::LifeState::Free) return;
    std::error_code error;
    fs::remove(newArchive, error);
    if (error) return os::Log("backup: the new archive of a killed job not removed: " + error.message());
    fs::remove(life, error);
    os::Log("backup: the new archive of a killed job removed from " + newArchive);
}

RestoreFinish FinishInterruptedRestore(const std::string& programDir, const os::InstallStepObserver& onStep) {
    // Another program's restore stages or switches the files: neither its staged files nor its plan
    // are this start's to touch. Held, no restore begins while the start looks at them.
    const core::DataHold hold(programDir);
    if (!hold.Taken()) {
        os::Log("restore: the data is held by another program, or its hold cannot be taken; the start waits");
        return {false, HoldRefusal(hold, "请等恢复完成")};
    }
    if (!os::InstallPlanPending(programDir, kRestoreSet)) {
        std::error_code error;
        if (fs::exists(Staged(programDir), error)) {
            os::Log("restore: files staged by an unfinished restore removed");
            os::DiscardInstall(programDir, kRestoreSet);
        }
        return {};
    }
    os::Log("restore: the switch of an interrupted restore is finished at start");
    // A kill may have come between a database's copy and the removal of its staged file, so a
    // copy that fails now may follow one that was made: the plan stays either way.
    const Switch outcome = SwitchRestoredSet(programDir, onStep);
    if (outcome.kind == Switch::Done) {
        os::Log("restore: an interrupted restore was finished at start");
        return {};
    }
    os::Log("restore: an interrupted restore is still not finished; no database is opened until it is");
    return {false, outcome.obstacle};
}

RestoreJob::RestoreJob(ArchiverSettings archiver, DataFiles files, std::string archive,
                       os::InstallStepObserver onSwitchStep)
    : archiver_(std::move(archiver)),
      files_(std::move(files)),
      archive_(std::move(archive)),
      onSwitchStep_(std::move(onSwitchStep)) {
    const fs::path programDir = files_.programDir;
    std::error_code error;
    // The switch replaces the databases of the program folder, the ones a next start finishes.
    if (!fs::equivalent(files_.orderFile, programDir / kOrderDb, error) ||
        !fs::equivalent(files_.archiveFile, programDir / kArchiveDb, error)) {
        Fail("数据文件不在软件文件夹中" + std::string(kUnchanged), "restore: databases outside " + files_.programDir);
        return;
    }
    // Held before anything is staged: no start removes what it stages, and no other restore stages
    // beside it.
    auto hold = std::make_unique<const core::DataHold>(programDir);
    if (!hold->Taken()) {
        Fail(HoldRefusal(*hold, "请等其完成后重试") + kUnchanged, "restore: the data is held by another program");
        return;
    }
    hold_ = std::move(hold);
    if (os::InstallPlanPending(programDir, kRestoreSet)) {
        Fail("上次的数据恢复尚未完成，请重新启动软件" + std::string(kUnchanged),
             "restore: an earlier switch is pending");
        return;
    }
    // What a restore that was cut off before its switch staged.
    os::DiscardInstall(programDir, kRestoreSet);
    stage_ = (Staged(programDir) / "").string();
    if (!fs::create_directory(stage_, error) || error) {
        stage_.clear();
        Fail("临时文件夹无法建立" + std::string(kUnchanged), "restore: no staging folder: " + error.message());
        return;
    }
    fs::permissions(stage_, fs::perms::owner_all, error);
    os::Log("restore: listing " + archive_);
    run_ = StartList(archiver_, archive_);
}

RestoreJob::~RestoreJob() {
    stop_ = true;
    if (applying_.joinable()) applying_.join();
    run_.reset();
    extraction_.reset();
    LetGo();
}

void RestoreJob::LetGo() {
    if (!hold_) return;
    if (!stage_.empty() && state_ != JobState::Done && !finishesAtNextStart_)
        os::DiscardInstall(files_.programDir, kRestoreSet);
    hold_.reset();
}

int RestoreJob::Percent() const {
    if (!extraction_ || listedBytes_ == 0) return 0;
    return static_cast<int>(std::min<std::uint64_t>(100, extraction_->Bytes() * 100 / listedBytes_));
}

std::string RestoreJob::Progress() const {
    switch (applyStep_) {
    case kChecking: return "正在检查备份的数据...";
    case kSwitching:
    case kApplied: return "正在写入数据，已完成" + std::to_string(switchPercent_) + "%";
    default: return "已完成" + std::to_string(Percent()) + "%";
    }
}

JobState RestoreJob::Fail(const std::string& message, const std::string& logLine) {
    os::Log(logLine);
    run_.reset();
    extraction_.reset();
    failure_ = "数据恢复失败：" + message + "。";
    state_ = JobState::Failed;
    LetGo();
    return state_;
}

JobState RestoreJob::Poll() {
    if (applying_.joinable()) {
        if (applyStep_ != kApplied) return JobState::Running;
        applying_.join();
        return state_;
    }
    if (state_ != JobState::Running) return state_;
    if (!extraction_) {
        if (!run_->Poll()) return state_;
        if (!run_->Succeeded()) return Fail(RunFailure(*run_) + kUnchanged, "restore: archiver " + RunReport(*run_));
        return Extract(ParseListing(run_->Output()));
    }
    switch (extraction_->Poll()) {
    case BoundedExtraction::State::Running: return state_;
    case BoundedExtraction::State::Stuck:
        return Fail(kStuck + std::string(kUnchanged),
                    "restore: archiver made no progress: " + extraction_->StopReport());
    case BoundedExtraction::State::TooLarge:
        return Fail("备份文件的内容比其目录所列的大" + std::string(kUnchanged),
                    "restore: more extracted than listed in " + archive_);
    case BoundedExtraction::State::Ended: break;
    }
    const os::RunningProgram& run = extraction_->Run();
    if (!run.Succeeded())
        return Fail(RunFailure(run, kProgramDiskFull) + kUnchanged, "restore: archiver " + RunReport(run));
    extraction_.reset();
    // The checks and the switch read and write the whole databases: on a thread of their own.
    applyStep_ = kChecking;
    applying_ = std::thread([this] {
        Apply();
        applyStep_ = kApplied;
    });
    return JobState::Running;
}

JobState RestoreJob::Extract(const std::vector<ArchiveMember>& listed) {
    // Only the files of a backup, stored without a folder: nothing else of an archive reaches
    // the program folder.
    std::vector<std::string> names;
    for (const auto& member : listed) {
        if (!member.PlainFile() || !Restored(member.path)) continue;
        if (!member.size)
            return Fail("文件无法读取，可能已损坏或不是备份文件" + std::string(kUnchanged),
                        "restore: no size listed for " + member.path);
        members_.push_back(member);
        names.push_back(member.path);
        listedBytes_ = Sum(listedBytes_, *member.size);
    }
    const auto has = [&](const char* name) { return std::ranges::find(names, name) != names.end(); };
    if (!has(kOrderDb) || !has(kArchiveDb))
        return Fail("备份文件中没有订单数据库" + std::string(kUnchanged), "restore: no databases in " + archive_);
    // The peak of the switch must fit on the program folder's disk with a margin: the extracted
    // files, each database grown to its restored size and the journal of its old content.
    std::uint64_t needed = Sum(listedBytes_, kRestoreDiskMargin);
    for (const auto& member : members_) {
        if (member.path == kOrderDb) needed = Sum(needed, SwitchBytes(*member.size, files_.orderFile));
        if (member.path == kArchiveDb) needed = Sum(needed, SwitchBytes(*member.size, files_.archiveFile));
    }
    std::error_code error;
    const std::uint64_t available = fs::space(files_.programDir, error).available;
    if (error || needed > available)
        return Fail("备份文件解压后需要" + std::to_string(Megabytes(needed)) + "MB磁盘空间，软件所在磁盘只有" +
                        std::to_string(available >> 20) + "MB可用，请清理磁盘后重试" + kUnchanged,
                    "restore: " + std::to_string(needed) + " bytes needed, " + std::to_string(available) +
                        " available " + error.message());
    os::Log("restore: extracting " + std::to_string(listedBytes_) + " bytes of " + archive_);
    run_.reset();
    extraction_ =
        std::make_unique<BoundedExtraction>(StartExtract(WithoutTotalLimit(archiver_), archive_, names, stage_, false),
                                            stage_, archiver_.timeoutMs, listedBytes_);
    return state_;
}

void RestoreJob::Apply() {
    for (const auto& member : members_)
        if (!RegularFileWithin(stage_ + member.path, *member.size))
            return void(Fail("备份文件不完整" + std::string(kUnchanged),
                             "restore: " + member.path + " not extracted as listed"));
    for (const char* name : {kOrderDb, kArchiveDb}) {
        const bool sound = data::SoundDatabase(stage_ + name, "shou", &stop_);
        if (stop_) return void(Fail("已取消" + std::string(kUnchanged), "restore: stopped while checking"));
        if (!sound)
            return void(
                Fail("备份文件中的数据库已损坏" + std::string(kUnchanged), std::string("restore: damaged ") + name));
    }
    // Held since the job began, no program has started on the data since, and every program that
    // started before is known by its life lock: none may be running.
    std::vector<core::OtherProgram> programs;
    try {
        programs = ProgramsOnFile(files_.orderFile);
    } catch (const std::exception& e) {
        os::LogSwallowed("restore: the other programs on the data not read", e);
        return void(Fail("订单数据库无法读取，请关闭其他使用数据的程序后重试" + std::string(kUnchanged),
                         "restore: the order file not read"));
    }
    for (const core::OtherProgram& other : programs)
        os::Log("restore: " + (other.station.empty() ? std::string("a program") : other.station) +
                (other.life == os::LifeState::Held ? " runs" : " may still run") + " on the data");
    if (const std::string inTheWay = ProgramsInTheWay(programs, endedBySeller_); !inTheWay.empty())
        return void(Fail(inTheWay + kUnchanged, "restore: other programs on the data"));
    const char* const busy = "数据库无法写入，请关闭其他使用数据的程序后重试";
    if (!data::DatabaseFree(files_.orderFile) || !data::DatabaseFree(files_.archiveFile))
        return void(Fail(busy + std::string(kUnchanged), "restore: a database is held by another connection"));
    if (stop_) return void(Fail("已取消" + std::string(kUnchanged), "restore: stopped before the switch"));
    // Every program that read the data before tells the switched data by its stamps, the
    // archive's as the order file's.
    for (const auto& [staged, inPlace] : {std::pair{kOrderDb, &files_.orderFile}, {kArchiveDb, &files_.archiveFile}})
        if (const data::Overwrite stamped = data::StampAnew(stage_ + staged, *inPlace);
            stamped != data::Overwrite::Written)
            return void(
                Fail(std::string(stamped == data::Overwrite::Full ? "恢复的数据无法写入：磁盘空间不足，请清理磁盘后重试"
                                                                  : "恢复的数据无法写入，请检查软件所在的磁盘") +
                         kUnchanged,
                     std::string("restore: the staged ") + staged + " not stamped"));
    applyStep_ = kSwitching;
    try {
        os::RecordInstallPlan(files_.programDir, {kOrderDb, kArchiveDb}, kRestoreSet);
    } catch (const std::exception& e) {
        const std::string why =
            os::IsDiskFull(e) ? "恢复计划无法写入：磁盘空间不足，请清理磁盘后重试" : "恢复计划无法写入";
        return void(Fail(why + kUnchanged, std::string("restore: ") + e.what()));
    }
    os::Log("restore: switch recorded");
    const Switch outcome = SwitchRestoredSet(
        files_.programDir, onSwitchStep_, [this](int percent) { switchPercent_ = percent; }, &stop_);
    switch (outcome.kind) {
    case Switch::Done:
        os::Log("restore: finished");
        state_ = JobState::Done;
        LetGo();
        return;
    case Switch::NothingChanged:
        os::DiscardInstall(files_.programDir, kRestoreSet);
        return void(Fail(outcome.obstacle + "后重试" + kUnchanged, "restore: order.dba not written"));
    case Switch::Unfinished: break;
    }
    finishesAtNextStart_ = true;
    Fail("恢复未能全部完成：" + outcome.obstacle + "，软件重新启动后将继续完成",
         "restore: switch not finished, left to the next start");
}

}  // namespace qlk::exchange
