/*
 * Runs a fixed-format import on a worker thread and brings its questions, progress and result to
 * the windows. Execute first puts two callbacks into settings_, one that clears the file and one
 * that asks the seller, then calls RunFixedImport with a progress callback and a stop flag. The
 * outcome is tested branch by branch, and the first that holds shows its ending and returns; what
 * is left is the normal end. Each ending clears Form18's running mark, unless stop_ is set, when
 * window work is skipped.
 */
#include "exchange/ImportThread.h"

#include <filesystem>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "exchange/ImportSteps.h"
#include "exchange/Unit18.h"
#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportText.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/os/Log.h"
#include "platform/sheet/SheetReader.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Gives an empty string when no value was refused, so callers can append the note without a test
// of their own.
std::string RefusedNote(const qlk::exchange::RefusedValues& refused) {
    return refused.count == 0 ? std::string()
                              : qlk::exchange::RefusedValuesText(refused.firstLine, refused.firstColumn, refused.count);
}

}  // namespace

TMyThread::TMyThread(bool createSuspended, std::string statusText, TLabel* progressLabel,
                     qlk::exchange::FixedImportSettings settings)
    : TThread(createSuspended),
      ProgressLabel(progressLabel),
      StatusText(std::move(statusText)),
      settings_(std::move(settings)) {}

TMyThread::~TMyThread() = default;

void TMyThread::ShowProgress() { ProgressLabel->SetCaption(ProgressText); }

// ProgressText must hold the closing text before this is called, and the call belongs on the UI
// thread.
void TMyThread::ShowResult() { Form14->Finish(ProgressText); }

void TMyThread::Execute() {
    // Window work is skipped once the program asked the run to stop: its windows are going.
    auto onUi = [this](const std::function<void()>& work) {
        // stop_ is tested inside the synchronized call, so a Stop that arrives while the worker
        // waits its turn still keeps the work off the windows. Synchronize returns after the work
        // has run, which lets the lambdas capture locals by reference and fill in results.
        Synchronize([&] {
            if (!stop_) work();
        });
    };
    ProgressText.clear();
    onUi([this] {
        ShowProgress();
        Form14->Show();
        Form14->OfferCancel([this] { Cancel(); });
    });
    settings_.mayImport = [&](const std::string& identity) {
        // Starting from false means a skipped window step refuses the import. A cancel already
        // made answers true without asking, which leaves Form14 open for the cancelled branch
        // below to write its text.
        bool mayImport = false;
        onUi([&] {
            mayImport = cancelled_ || qlk::exchange::MayImportFile(*Form1, settings_.path, identity);
            if (mayImport) return;
            Form14->WithdrawCancel();
            Form14->Close();
            Form18->SetImportRunning(false);
        });
        return mayImport;
    };
    // The seller answers before anything is stored; 取消 or the program's end while asked stores
    // nothing.
    settings_.ask = [&](const std::string& question, bool noByDefault, bool cancel) -> std::optional<bool> {
        // 0 stays when the window work was skipped and counts as no answer, like 取消. A 是 given
        // after runStop_ was set is dropped too.
        int answer = 0;
        onUi([&] {
            answer = Application->MessageBox(question, "提示信息",
                                             (cancel ? MB_YESNOCANCEL : MB_YESNO) | (noByDefault ? MB_DEFBUTTON2 : 0));
        });
        if (answer == 0 || answer == IDCANCEL || runStop_) return std::nullopt;
        return answer == IDYES;
    };
    // Both Stop and Cancel set runStop_, so one flag ends the run for either; cancelled_ and stop_
    // tell afterwards which it was.
    const qlk::exchange::FixedImportOutcome outcome = qlk::exchange::RunFixedImport(
        settings_,
        [&](int rowsTaken) {
            onUi([&] {
                ProgressText = StatusText + std::to_string(rowsTaken);
                ShowProgress();
            });
        },
        &runStop_);
    const qlk::exchange::StoredRows stored =
        outcome.takenOut ? qlk::exchange::StoredRows::TakenOut : qlk::exchange::StoredRows::Stay;
    // Tested first, so a cancel is reported as a cancel whatever else the outcome holds, for
    // instance when it also left a question unanswered.
    if (cancelled_) {
        onUi([&] {
            ProgressText =
                qlk::exchange::ImportCancelledText(outcome.rowsStored, stored) + RefusedNote(outcome.refused);
            ShowResult();
            // The list is queried again with its current SQL and order, and only when rows were
            // stored.
            if (outcome.rowsStored > 0) Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy);
            Form18->SetImportRunning(false);
        });
        return;
    }
    // No closing text here: the progress window just disappears.
    if (outcome.declined) {
        onUi([] {
            Form14->Hide();
            Form18->SetImportRunning(false);
        });
        return;
    }
    if (outcome.notStarted) {
        onUi([&] {
            ProgressText = outcome.fileInImport.empty() ? qlk::exchange::ImportNotStartedText()
                                                        : qlk::exchange::FileInImportText(outcome.fileInImport);
            ShowResult();
            Form18->SetImportRunning(false);
        });
        return;
    }
    if (outcome.shortFile) {
        onUi([this] {
            ProgressText = "Excel表格文件打开失败,请输入正确的文件名或关闭已打开的Excel！";
            ShowResult();
            Form18->SetImportRunning(false);
        });
        return;
    }
    if (outcome.tooLarge) {
        onUi([this] {
            ProgressText = "订单文件" + std::filesystem::path(settings_.path).filename().string() + "超过" +
                           qlk::exchange::MegabytesText(qlk::exchange::kFixedFormatFileLimit) +
                           "，无法导入！请分成几个较小的文件后分别导入。";
            ShowResult();
            Form18->SetImportRunning(false);
        });
        return;
    }
    // 0 means that no line had an overlong field.
    if (outcome.longFieldLine > 0) {
        onUi([&] {
            ProgressText = qlk::exchange::LongFieldText(outcome.longFieldLine, qlk::exchange::kFixedFormatFieldLimit,
                                                        outcome.rowsStored, stored);
            ShowResult();
            Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy);
            Form18->SetImportRunning(false);
        });
        return;
    }
    if (outcome.Failed()) {
        onUi([&] {
            ProgressText = outcome.diskFull
                               ? qlk::exchange::ImportDiskFullText(outcome.failedLine, outcome.rowsStored, stored)
                               : qlk::exchange::ImportStoppedText(outcome.failedLine, outcome.rowsStored, stored);
            ShowResult();
            Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy);
            Form18->SetImportRunning(false);
        });
        return;
    }
    // The normal end leaves the closing text to FinishImport, passing the notes as separate
    // arguments, and is the ending that hides Form18.
    onUi([&] {
        Form1->FinishImport(true, outcome.rowsStored, RefusedNote(outcome.refused),
                            qlk::exchange::DecodingNote(outcome.decoding, outcome.badLineOrders),
                            qlk::exchange::StoredAlreadyText(outcome.skipped, 0, 0));
        Form18->Hide();
        Form18->SetImportRunning(false);
    });
}
