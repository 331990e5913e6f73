// What the linked print component answers: printer settings, preview pictures, and the notices
// that mark the order out as printed and carry a run on to the next ticked order.
#include <QUrl>

#include <exception>

#include "core/Unit1.h"
#include "platform/data/KnownData.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentReplies.h"
#include "printing/domain/PrintMarks.h"
#include "shops/Unit2.h"
#include "shops/Unit9.h"
#include "waybill/Unit12.h"
#include "printing/Unit28.h"
#include "waybill/domain/NumberBatch.h"

namespace {

// The local page that shows the picture named after its "#", which the component serves.
std::string PreviewPage(const std::string& appDir, const std::string& picture) {
    qlk::web::AllowNetworkPicturesOn(appDir + "prew.html");
    QUrl page = QUrl::fromLocalFile(QString::fromStdString(appDir + "prew.html"));
    // Set through QUrl so that characters in the picture's address are encoded and cannot break
    // the page's own address.
    page.setFragment(QString::fromStdString(picture));
    return page.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

// PrintLinkMode decides who takes the reply: in mode -2 the printer settings are read and the
// progress check follows, in mode 0 only a preview is shown, and any other mode goes straight to
// the progress check. A standard exception ends here, with the application's handler.
void TForm5::HandleComponentReply(const std::string& utf8) {
    Exchange.ComponentReplyText = qlk::printing::CleanReply(utf8);
    ReplyArrived = 1;
    // A copy, because handling a notice can start the next print, and its fetch overwrites the
    // exchange field.
    const std::string reply = Exchange.ComponentReplyText;
    try {
        if (PrintLinkMode == -2) {
            if (qlk::printing::EndsFailed(reply)) return;
            TakePrinterConfig(reply);
        } else if (PrintLinkMode == 0) {
            ShowPreviewPicture(reply);
            return;
        }
        TakeProgressNotice(reply);
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

void TForm5::TakePrinterConfig(const std::string& reply) {
    Exchange.LogoFlagCount = qlk::printing::ReportedLogoFlags(reply, Form1->ProviderMode == 4);
    // A count of 2 ticks the box; any other count leaves it as it stands.
    if (Exchange.LogoFlagCount == 2) CheckBox1->SetChecked(true);
    const qlk::printing::OffsetBoxes boxes = qlk::printing::TakeReportedOffsets(
        reply, {Edit1->Text(), Edit2->Text(), Edit4->Text()}, qlk::printing::CurrentExpressTemplate().id);
    Edit1->SetText(boxes.vertical);
    Edit2->SetText(boxes.horizontal);
}

void TForm5::ShowPreviewPicture(const std::string& reply) {
    const auto picture = qlk::printing::PreviewAddress(reply);
    if (!picture) {
        if (Contains(reply, "http"))
            qlk::os::Log("print component: a preview address that is no web address was ignored");
        return;
    }
    if (!Exchange.PreviewOut) {
        qlk::os::Log("print component: a preview picture no preview asked for was ignored");
        return;
    }
    // One preview accepts one picture. The flag falls before anything is opened, so a second
    // address is ignored even when the first could not be shown.
    Exchange.PreviewOut = false;
    if (Form1->ProviderMode != 4) {
        TCppWebBrowser& browser = *Form9->CppWebBrowser1;
        if (browser.Width() == 0) browser.SetWidth(s(398));
        browser.Navigate(PreviewPage(Form1->AppDir, *picture));
        return;
    }
    if (!Contains(*picture, ".image")) return;
    const std::string viewer = Form1->AppDir + "browc.dll";
    // When browc.dll stands in the program folder it is started as a program with the address as
    // its argument; otherwise the system opens the address.
    const bool shown = FileExists(viewer) ? qlk::os::StartProgram({viewer, {*picture}, Form1->AppDir})
                                          : qlk::os::OpenDocument(*picture);
    if (!shown) qlk::os::Log("print component: the preview picture could not be opened");
}

// Marks an order once per print. PrintAcknowledged becomes 1 before the mark is written, and later
// notices are dropped until it is 0 again, which AdvanceRun sees to before each send.
void TForm5::TakeProgressNotice(const std::string& reply) {
    if (Exchange.PrintAcknowledged != 0) return;
    if (!qlk::printing::IsProgressNotice(reply)) return;
    if (!qlk::printing::IsNoticeOfTask(reply, Exchange.PrintTaskId)) {
        qlk::os::Log("print component: a notice that names no task out was ignored");
        return;
    }
    Exchange.PrintAcknowledged = 1;
    TADOQuery& order = *Form1->ADOQuery1;
    try {
        qlk::printing::MarkWaybillPrinted(order, *Form1->ADOConnection2, Form1->ServerNow());
    } catch (const EDataSwitched& e) {
        // Another program's restore switched the data: the run stops and its window closes, so
        // the program takes the new data and says so at once.
        qlk::os::LogSwallowed("component print: the mark of the printed order", e);
        BitBtn2->SetCaption("确定");
        Close();
        return;
    }
    // The further parcels must go out before AdvanceRun, whose prewcn overwrites the command text,
    // the parcel list and the task id they are built from.
    if ((PrintLinkMode == 1 || PrintLinkMode == 2) && Form1->ProviderMode == 4 &&
        qlk::waybill::HoldsParcels(order.FieldByName("快递单号")->AsString()) && Form28->ComboBox1->Text() == "全部") {
        for (const std::string& parcel : qlk::printing::FurtherParcelCommands(
                 Exchange.PrintCommandText, Exchange.ParcelNumberList, Exchange.PrintTaskId, ComboBox1->Text()))
            SendToComponent(parcel);
    }
    if (PrintLinkMode == 1) {
        ShowFinished();
    } else if (PrintLinkMode == 2 && Visible() && BitBtn2->Caption() == "暂停") {
        // The caption "暂停" (pause) means the run is going. In a paused or closed dialog the
        // printed order is still marked, but no next one starts.
        AdvanceRun();
    }
}

void TForm5::ShowFinished() {
    panel86->Hide();
    Panel2->Hide();
    Panel3->Show();
    BitBtn1->SetCaption("完成");
    if (Visible()) SetFocus();
}

// Moves the shared order cursor to the next order that can be sent and returns there; that order's
// notice calls this again. With fromCurrent the row the run waited on is tried again instead of
// being stepped over. Running out of rows finishes the run.
void TForm5::AdvanceRun(bool fromCurrent) {
    TADOQuery& orders = *Form1->ADOQuery1;
    runWaitsOnCurrent_ = false;
    if (!fromCurrent) orders.Next();
    // The order the run stopped on is taken already; another row of a taken order is skipped.
    for (bool current = fromCurrent; !orders.Eof(); orders.Next(), current = false) {
        if (orders.FieldByName("gid")->AsInteger() != 1) continue;
        // For rows with tid 7, 7 and 8 the second is skipped, because insert finds 7 already
        // taken. A resumed row is in the set too, so current lets it through, for that one row
        // only.
        if (!runOrders_.insert(orders.FieldByName("tid")->AsString()).second && !current) continue;
        WaybillNo = orders.FieldByName("快递单号")->AsString();
        Form1->WaybillResult = NumberForPrint(2, false, false, qlk::printing::OrderWaybillOf(orders));
        // The run waits, paused, on the order that got no number.
        if (Form1->WaybillResult == 1) {
            runWaitsOnCurrent_ = true;
            return;
        }
        // Counted after the waiting case, so retrying a paused order does not count it twice.
        // Orders left out below count as well.
        ++Exchange.PrintRunIndex;
        if (Form1->WaybillResult != 2 && Exchange.PrintRunIndex <= PrintOrderCount) {
            Label7->SetCaption(std::to_string(Exchange.PrintRunIndex) + " / " + std::to_string(PrintOrderCount));
            // Read again so that a number written to the row while NumberForPrint ran is the one
            // printed.
            WaybillNo = orders.FieldByName("快递单号")->AsString();
            // Without this the notice of the new order would be dropped and the run would stand
            // still.
            Exchange.PrintAcknowledged = 0;
            if (prewcn(ComboBox1->Text())) return;
        }
        LeaveOutOfRun(orders.FieldByName("订单号")->AsString());
    }
    ShowFinished();
    // The count reads "n / n" whatever was passed over: the seller hears which orders did not print.
    if (runLeftOut_ > 0) ShowMessage(qlk::printing::RunLeftOutMessage(runLeftOut_, runLeftOutNamed_));
    runLeftOut_ = 0;
    runLeftOutNamed_.clear();
}

void TForm5::LeaveOutOfRun(const std::string& orderNo) {
    // Every order is counted but only the first ten are named: after 12 the count is 12 and the
    // list holds 10.
    if (++runLeftOut_ <= 10) runLeftOutNamed_.push_back(orderNo);
}
