#include "exchange/Unit24.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "contents/MergeThread.h"
#include "core/OrderJobs.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/domain/Station.h"
#include "core/Startup.h"
#include "core/ServerClock.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/TitleStrip.h"
#include "exchange/Unit18.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/printengine/PrintEngine.h"
#include "shops/Unit2.h"

TForm24* Form24 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;
using qlk::exchange::JobState;

namespace {

constexpr const char* kMarker = "wetcn.dba";
const std::string kBackingUp = "  正在备份数据，请稍等...";
const std::string kRestoring = "  正在恢复数据，请稍等...";

// Both windows' connections are the main window's.
qlk::exchange::DataFiles DataFilesOf(TForm1& main) {
    return {main.AppDir, main.ADOConnection2->DatabaseFile().string(), main.ADOConnection1->DatabaseFile().string()};
}

void Reopen(TDataSet* dataset) {
    dataset->Close();
    dataset->Open();
}

// The order list keeps its rows while the connections are let go, and neither job changed them:
// it is read again only when it was closed.
void OpenIfClosed(TDataSet* dataset) {
    if (!dataset->Active()) dataset->Open();
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + "MB"; }

// A file dialog opens where the path shown points: in its folder, or in the nearest folder above
// it that exists, with its file name.
void StartAt(TOpenDialog& dialog, const std::string& shown) {
    const std::filesystem::path path(shown);
    std::filesystem::path folder = path.parent_path();
    std::error_code unknown;
    while (!folder.empty() && folder != folder.parent_path() && !std::filesystem::is_directory(folder, unknown))
        folder = folder.parent_path();
    dialog.SetInitialDir(folder.string());
    dialog.SetFileName(path.filename().string());
}

// No other program runs on the data, and those that may still run the seller says have ended (their
// stations go to `endedBySeller`); else the seller is told which run, or answered 否.
bool OtherProgramsLetRestore(std::vector<std::string>& endedBySeller) {
    std::vector<qlk::core::OtherProgram> programs;
    try {
        programs = qlk::core::OtherProgramsOn(*Form1->ADOConnection2);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("restore: the other programs on the data not read", e);
        ShowMessage(qlk::exchange::RestoreRefusedText("订单数据库无法读取，请关闭其他使用数据的程序后重试"));
        return false;
    }
    if (programs.empty()) return true;
    if (std::ranges::any_of(programs, [](const auto& p) { return p.life == qlk::os::LifeState::Held; })) {
        ShowMessage(qlk::exchange::RestoreRefusedText(qlk::exchange::ProgramsInTheWay(programs)));
        return false;
    }
    if (Application->MessageBox(qlk::exchange::ProgramsPerhapsRunningQuestion(programs), "数据恢复",
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    for (const qlk::core::OtherProgram& program : programs) endedBySeller.push_back(program.station);
    return true;
}

}  // namespace

TForm24::TForm24(TComponent* owner) : TForm(owner) {
    SetName("Form24");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 408, 220);

    Panel2 = qlk::exchange::PlaceTitleStrip(this, 408, 31, "数据备份", Label1, SpeedButton5, "Label1");

    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "备份文件：", 20, 84, 70, 16);
    Edit1 = Place<TEdit>(this, this, "Edit1", 90, 80, 240, 24);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "浏览", 336, 79, 56, 26);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton6", "确定", 160, 160, 88, 30);
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    RadioButton1 = PlaceHidden<TRadioButton>(this, this, "RadioButton1", 20, 130, 80, 17);
    RadioButton2 = PlaceHidden<TRadioButton>(this, this, "RadioButton2", 110, 130, 80, 17);
    RadioButton1->SetChecked(true);

    Timer1 = qlk::core::Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(100);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
}

TForm24::~TForm24() = default;

void TForm24::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm24::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm24::SpeedButton5Click(TObject*) { Hide(); }

void TForm24::SpeedButton1Click(TObject*) {
    if (RadioButton2->Checked()) {
        StartAt(*OpenDialog1, Edit1->Text());
        if (!OpenDialog1->Execute()) return;
        if (FileExists(OpenDialog1->FileName()))
            Edit1->SetText(OpenDialog1->FileName());
        else
            ShowMessage("文件错误!");
        return;
    }
    StartAt(*SaveDialog1, Edit1->Text());
    if (SaveDialog1->Execute()) Edit1->SetText(SaveDialog1->FileName());
}

void TForm24::SpeedButton6Click(TObject*) {
    if (backup_ || restore_) return;
    const std::string path = Edit1->Text();
    // The archive whose backup time 数据恢复's warning named, before the path becomes the one last used.
    const std::string warned = qlk::core::OfferedRestoreArchive(Form1->AppDir);
    try {
        TIniFile(qlk::core::SettingsFile(Form1->AppDir)).WriteString("sec1", "dir", path);
    } catch (const EIniFileError& e) {
        qlk::os::LogSwallowed("backup path not written to the settings", e);
    }
    // The folder part ends at the last '/', looked for from the second character on.
    const auto slash = path.size() > 1 ? path.rfind('/') : std::string::npos;
    const std::size_t p = (slash == std::string::npos || slash == 0) ? 1 : slash + 1;
    if (RadioButton1->Checked()) {
        if (path.size() < p || path.substr(p) != qlk::exchange::kBackupName) {
            ShowMessage("文件名错误!");
            return;
        }
        BackupFolder = path.substr(0, p);
        StartBackup();
        return;
    }
    RestoreArchive = path;
    if (path.size() < 3 || path.substr(path.size() - 3) != ".de") {
        ShowMessage("文件格式错误!");
        return;
    }
    BackupFolder = path.substr(0, std::min(p, path.size()));
    StartRestore(warned);
}

void TForm24::StartBackup() {
    // The backup lets go of the connection the import writes through, which the merge run after
    // it shows the list on.
    if ((Form18 && Form18->ImportRunning()) || qlk::contents::ImportMergeGoing()) {
        ShowMessage("正在导入订单，请等这次导入完成后再备份数据！");
        return;
    }
    // A merge run, a print batch, a number or ship run writes into the files the backup copies.
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Backup)) return;
    const std::string marker = Form1->AppDir + kMarker;
    if (!FileExists(marker)) std::ofstream(marker, std::ios::binary);
    if (BackupFolder.empty() || BackupFolder.back() != '/') BackupFolder += '/';
    std::error_code error;
    if (!std::filesystem::is_directory(BackupFolder, error)) std::filesystem::create_directory(BackupFolder, error);
    const std::string probe = BackupFolder + "ecte.det";
    const bool writable = std::ofstream(probe, std::ios::binary | std::ios::trunc).good();
    if (!writable) {
        ShowMessage("写入失败，请更换备份文件位置！");
        return;
    }
    DeleteFile(probe);
    Form3->ShowBusy(kBackingUp, [this] { CancelBackup(); });
    Hide();
    const qlk::exchange::DataFiles files = DataFilesOf(*Form1);
    LetGoOfData();
    BackupMode = 1;
    backup_ = std::make_unique<qlk::exchange::BackupJob>(qlk::exchange::ArchiverFromDeploy(), files, BackupFolder);
    // Asked through the global: the jobs' table outlives the window.
    Form1->RunSession().Writers.TryBeginWhile(qlk::core::OrderJob::Backup, [] { return Form24 && Form24->backup_; });
    Timer1->SetEnabled(true);
}

void TForm24::StartRestore(const std::string& warned) {
    BackupMode = 0;
    // The import, and the merge run after it, write into the very files the restore replaces.
    if ((Form18 && Form18->ImportRunning()) || qlk::contents::ImportMergeGoing()) {
        ShowMessage("正在导入订单，请等这次导入完成后再恢复数据！");
        return;
    }
    // So does any other job that writes orders: a merge would write groups of the old data.
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Restore)) return;
    if (!FileExists(RestoreArchive)) {
        ShowMessage("没有发现备份文件！");
        return;
    }
    // The share's files are open on other machines, which would go on with the old data.
    if (!Form1->Edit21->Text().empty()) {
        ShowMessage("内网共享模式下不能恢复数据：共享的数据文件正被其他电脑使用，请在存放数据的电脑上恢复！");
        return;
    }
    std::vector<std::string> endedBySeller;
    if (!OtherProgramsLetRestore(endedBySeller)) return;
    if (RestoreArchive != warned)
        ShowMessage(qlk::core::RestoreWarning(RestoreArchive, qlk::core::ServerAheadOfUnixSeconds(Form1->Link)));
    Form3->ShowBusy(kRestoring, [this] { CancelRestore(); });
    Hide();
    const qlk::exchange::DataFiles files = DataFilesOf(*Form1);
    LetGoOfData();
    restore_ = std::make_unique<qlk::exchange::RestoreJob>(qlk::exchange::ArchiverFromDeploy(), files, RestoreArchive);
    restore_->TakeAsEnded(std::move(endedBySeller));
    Form1->RunSession().Writers.TryBeginWhile(qlk::core::OrderJob::Restore, [] { return Form24 && Form24->restore_; });
    Timer1->SetEnabled(true);
}

namespace {

// Ends the job the user stopped while it may still be stopped: its end stops what runs and takes
// away what it made.
template <typename Job>
bool Stopped(std::unique_ptr<Job>& job, TTimer& timer) {
    if (!job || !job->Cancellable()) return false;
    timer.SetEnabled(false);
    job.reset();
    return true;
}

}  // namespace

void TForm24::CancelBackup() {
    // The generations have not moved yet: the new archive goes with the job.
    if (!Stopped(backup_, *Timer1)) return;
    Form3->Hide();
    TakeBackData();
    ShowMessage("数据备份已取消，原有备份文件未改动。");
}

void TForm24::CancelRestore() {
    // Once the switch is recorded it is no longer offered.
    if (!Stopped(restore_, *Timer1)) return;
    Form3->Hide();
    TakeBackData();
    ShowMessage("数据恢复已取消，数据未改动。");
}

void TForm24::LetGoOfData() {
    Form1->ReleasePrintEngine();
    Form1->ADOConnection2->Close();
    Form1->ADOConnection1->Close();
}

void TForm24::TakeBackData() {
    TForm1& main = *Form1;
    try {
        main.ADOConnection2->Open();
        main.ADOConnection1->Open();
        OpenIfClosed(main.ADOQuery1);
        OpenIfClosed(main.MemTableEh1);
        if (Form2) {
            Reopen(Form2->ADOQuery1);
            Reopen(Form2->MemTableEh1);
        }
        Reopen(main.ADOTable1);
        Reopen(main.ADOQuerya);
        main.ADOQuerya->Locate("用户名", Variant(main.DBLookupComboboxEh1->Text()), main.LocateOpts);
        main.LocateShopAccount(0);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("data not reopened after the backup", e);
        ShowMessage("数据库重新打开失败，请关闭软件后重新打开！");
    }
    main.TaskKeys(tkAttach, {.id = "0", .text = main.Edit21->Text()});
}

void TForm24::Timer1Timer(TObject*) {
    if (backup_) {
        const JobState state = backup_->Poll();
        if (state == JobState::Running) {
            ShowProgress(kBackingUp,
                         backup_->Copying()
                             ? "已复制" + Megabytes(backup_->BytesCopied()) + "/" + Megabytes(backup_->BytesToCopy())
                             : "已写入" + Megabytes(backup_->BytesWritten()),
                         backup_->Cancellable());
            return;
        }
        Timer1->SetEnabled(false);
        Form3->Hide();
        TakeBackData();
        if (state == JobState::Done)
            Application->MessageBox("    数据备份成功！    ", "数据备份", MB_OK);
        else
            ShowMessage(backup_->Failure());
        backup_.reset();
        return;
    }
    if (!restore_) {
        Timer1->SetEnabled(false);
        return;
    }
    const JobState state = restore_->Poll();
    if (state == JobState::Running) {
        ShowProgress(kRestoring, restore_->Progress(), restore_->Cancellable());
        return;
    }
    Timer1->SetEnabled(false);
    // The data this run switched is no one else's: the job stays, so that no job starts on it and
    // the run tells nothing of the switch, until the run starts again on the restored data.
    if (state == JobState::Done) {
        Form3->SetCaption("          数据恢复成功！");
        Form3->Hide();
        Application->MessageBox("    数据恢复成功！    ", "数据恢复", MB_OK);
        StartAgain();
        return;
    }
    Form3->Hide();
    // Part of the restored set is in place: the data is not taken back, the next start finishes.
    if (restore_->FinishesAtNextStart()) {
        ShowMessage(restore_->Failure());
        StartAgain();
        return;
    }
    TakeBackData();
    ShowMessage(restore_->Failure());
    restore_.reset();
}

void TForm24::ShowProgress(const std::string& title, const std::string& progress, bool cancellable) {
    // A backup whose generations move, or a restore whose switch began, goes to its end: 取消 is
    // no longer offered.
    if (!cancellable && Form3->Button2->Visible()) Form3->ShowBusy(title);
    Form3->ShowProgress(progress);
}

void TForm24::StartAgain() {
    // The program becomes a new run of itself in the same process, so whatever started it (a
    // launcher, a script waiting for it) keeps it. Nothing of the exit runs: its writes would put
    // the old settings back over the restored ones.
    if (!qlk::os::ReplaceProcess({qlk::os::ProgramFile(), {"-h"}, Form1->AppDir})) {
        qlk::os::Log("restore: the program did not start again");
        ShowMessage("软件未能自动重新启动，请手动打开软件！");
    }
    qlk::core::EndProgram();
}
