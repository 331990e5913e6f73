// The waybill dialog's confirm: the freight values, the account checks, the count of ticked
// orders, and for one order the contents check, the request, sending it and writing the reply.
#include <exception>

#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/domain/Refund.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "waybill/FreightPanel.h"
#include "waybill/MainWindowPart.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"
#include "waybill/domain/WaybillReply.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/NumberBatch.h"

namespace {

using namespace qlk::waybill;

void CopyFreightSettings(TForm12& dialog) {
    const qlk::waybill::FreightControls print = qlk::waybill::PrintDialogFreight();
    TForm27& parcels = *Form27;
    if (dialog.Label4->Caption() == "壹米滴答" && dialog.Edit7->Text() == "0") dialog.Edit7->SetText("1");
    qlk::waybill::CopyFreightValues(dialog, print);
    qlk::waybill::CopyFreightValues(dialog, parcels);
    if (dialog.ComboBox6->Text() == "易碎品") {
        parcels.ComboBox6->SetItemIndex(1);
        print.ComboBox6->SetItemIndex(1);
    }
    print.ComboBox4->SetItemIndex(1);
}

// Direct courier accounts of these couriers serve templates of any courier code.
bool PassesCourierCheck(TDataSet& shop) {
    const std::string account = shop.FieldByName("快递")->AsString();
    TDataSet& templates = *Form2->MemTableEh1;
    if (templates.FieldByName("numbo")->AsString() == "KT") {
        for (const char* any : {"HHTT", "DBL", "ANE", "YCWL", "YD", "KYSY"})
            if (account == any) return true;
    }
    return templates.FieldByName("code")->AsString() == account;
}

int TickedOrderCount(qlk::core::Session& session) {
    return qlk::orders::TickedLines(session.OrderConnection(), session.List.Condition());
}

void Fail(qlk::core::Session& session) {
    Form14->Hide();
    session.WaybillResult = 1;
}

// The contents check; false when the engine stops here.
bool CheckContents(qlk::core::Session& session, const MainWindowPart& window, int mode) {
    TDataSet& order = session.ListQuery();
    if (HasContents(order.FieldByName("内件信息")->AsString())) return true;
    const bool mirror = mode < 2;
    if (!qlk::core::RefundHoldsLine(order.FieldByName("退款")->AsString())) {
        if (order.FieldByName("品名")->AsString().empty()) {
            if (mode < 2) {
                ShowMessage("缺少内件信息，无法获取单号,请录入品名！");
                Fail(session);
                window.editOrder();
                return false;
            }
            StoreOrderValues(session, {{"品名", Variant("001")}}, false);
            return true;
        }
        const std::string text = ComposeContents(window.contents, order);
        StoreOrderValues(session, {{"内件信息", Variant(text)}}, mirror);
        if (text == "001" && mode < 2)
            ShowMessage("内件信息已置为001，如显示品名可在基础设置中设置内件信息格式后点保存按钮！");
        return true;
    }
    if (mode == 2) {
        session.WaybillResult = 2;
        return false;
    }
    if (Application->MessageBox("退款中订单，是否强制获取单号？", "提示", MB_YESNO) != IDYES) {
        Form14->Hide();
        session.WaybillResult = 2;
        return false;
    }
    StoreOrderValues(session, {{"内件信息", Variant(ComposeContents(window.contents, order))}}, mirror);
    return true;
}

// A number that could not go into its order is in the journal; the user hears where it is.
void TellKept(qlk::core::Session& session, const std::string& number, const StoreOutcome& outcome) {
    if (outcome.stored) return;
    session.WaybillResult = 1;
    ShowMessage(NotStoredMessage(number, outcome));
}

void CloseAfterNumber(TForm12& dialog, const qlk::core::Session& session) {
    if (session.WaybillCallerMode != 0) return;
    Form14->Hide();
    dialog.Close();
}

// What the single order's reply writes: the number and the columns that come with it, under the
// template tab the request went out under.
struct NumberInHand {
    std::string templateTab;
    std::string before;  // the order's 快递单号 when it was claimed
};

void StoreNumber(qlk::core::Session& session, const NumberInHand& hand, const std::string& number,
                 const Routing& routing, const std::string& wpid) {
    TDataSet& order = session.ListQuery();
    TellKept(session, number,
             StoreIssuedNumber(session, hand.templateTab, number, hand.before, false,
                               NumberedValues(order, hand.templateTab, number, routing, wpid),
                               session.WaybillCallerMode < 2));
}

void ReadExpressReply(TForm12& dialog, qlk::core::Session& session, const std::string& reply, int districtIndex,
                      const ApplyInputs& in, const NumberInHand& hand) {
    const ExpressReply read = qlk::waybill::ReadExpressReply(reply);
    if (!read.number) {
        qlk::os::Log("express-data refusal: " + ReplyForLog(reply));
        ReleaseCurrentOrder(session);
        ShowMessage(ExpressRefusalText(read));
        if (session.WaybillCallerMode == 0) {
            Form14->Hide();
            dialog.Close();
        } else {
            session.WaybillResult = 1;
        }
        return;
    }
    TDataSet& order = session.ListQuery();
    const RecipientRegion region{order.FieldByName("省")->AsString(), order.FieldByName("城市")->AsString(),
                                 order.FieldByName("区")->AsString()};
    StoreNumber(session, hand, *read.number, ExpressRouting(read, in.account.courier, region, districtIndex),
                in.tmpl.wpid);
    CloseAfterNumber(dialog, session);
}

void ReadNumberReply(TForm12& dialog, qlk::core::Session& session, const MainWindowPart& window,
                     const std::string& reply, RequestStyle style, const ApplyInputs& in, const NumberInHand& hand) {
    const NumberReply read = qlk::waybill::ReadNumberReply(reply, style);
    Routing routing;
    if (read.printData) {
        MarkPrintComponentTemplate();
        dialog.EncryptedPrintData = read.printDataText;
    } else {
        routing = read.routing;
        dialog.EncryptedPrintData.clear();
    }
    if (!read.number) {
        ReleaseCurrentOrder(session);
        Form14->Hide();
        ExplainRefusal(session, window, reply, RefusalWording::SingleOrder);
        return;
    }
    StoreNumber(session, hand, *read.number, routing, in.tmpl.wpid);
    CloseAfterNumber(dialog, session);
}

// Sends the order's request and writes what the provider answers.
void RequestNumber(TForm12& dialog, qlk::core::Session& session, const MainWindowPart& window) {
    TDataSet& order = session.ListQuery();
    const int mode = session.WaybillCallerMode;
    const ApplyInputs in = CurrentInputs(session);
    // A number taken under another template is moved to this one first. A print has already
    // decided: it asks for a number only where the order holds none of this courier, and the
    // user agreed to replace one of another courier.
    if (session.ProviderMode == 1 && mode == 0) {
        const std::string taken = order.FieldByName("快递")->AsString();
        if (!taken.empty() && taken != in.tmpl.name) {
            dialog.UpdateFromEngine = 1;
            window.updateNumber();
            dialog.UpdateFromEngine = 0;
        }
    }
    if (session.ProviderMode == 4 && !order.FieldByName("快递单号")->AsString().empty()) {
        dialog.Close();
        return;
    }
    const NumberInHand hand{window.templateTab, order.FieldByName("快递单号")->AsString()};
    if (!ClaimCurrentOrder(session, hand.before, hand.templateTab)) return;
    const PreparedRequest request = PrepareRequest(session, in, kSingleRequest);
    if (!request.refusal.empty()) {
        ReleaseCurrentOrder(session);
        ShowMessage(request.refusal);
        Fail(session);
        return;
    }
    if (session.ProviderMode == 4) window.showRequest(request.text);
    // The dialog's 取消 and close stay possible while the provider answers; a provider that keeps
    // the order waiting is seen to be waited for, until its answer.
    bool boxShown = false;
    auto waiting = [&boxShown](int seconds) {
        if (!Form14->Visible()) {
            Form14->Show();
            boxShown = true;
        }
        Form14->Progress("正在获取单号，等待回复" + std::to_string(seconds) + "秒");
    };
    ProviderSender sender(TakeProviderLink(session, window.makerDataUrl + "waybgeta1.jsp", window.linkDigest),
                          PaintingRunner({dialog.SpeedButton1, dialog.SpeedButton3}, waiting));
    // A print run tries a request that got no answer once more, where that cannot cost a second number.
    const int attempts = mode == 2 || session.ProviderMode == 3 ? 2 : 1;
    const Exchanged exchanged = SendSafely(sender, session.ProviderMode, request.text, attempts);
    if (boxShown) Form14->Hide();
    if (exchanged.kind != Exchanged::Kind::Reply) {
        ReleaseCurrentOrder(session);
        if (exchanged.kind == Exchanged::Kind::Refused)
            qlk::os::Log("waybill number request refused: " + ReplyForLog(exchanged.reply));
        TellExchangeFailure(session.ProviderMode, exchanged);
        return Fail(session);
    }
    if (session.ProviderMode == 3)
        return ReadExpressReply(dialog, session, exchanged.reply, request.districtIndex, in, hand);
    ReadNumberReply(dialog, session, window, exchanged.reply, *StyleOf(session.ProviderMode), in, hand);
}

}  // namespace

bool TForm12::TakeFreightValues() {
    if (!FreightNumbersAcceptable(*this)) return false;
    CopyFreightSettings(*this);
    ComputeFreightValues(*ComboBox5, *ComboBox6, Form2->MemTableEh1->FieldByName("numbo")->AsString());
    return true;
}

void TForm12::SpeedButton5Click(TObject*) {
    qlk::core::Session& session = Form1->RunSession();
    const MainWindowPart window = Form1->WaybillWindowPart();
    const int mode = session.WaybillCallerMode;
    if (!TakeFreightValues()) return;
    if (mode <= 1) {
        if (mode == 0 && Label7->Visible()) {
            window.manageShops();
            Close();
            return;
        }
        if (!PassesCourierCheck(session.ShopTable())) {
            session.WaybillResult = 1;
            if (mode == 0) window.getNumbers();
            return;
        }
    }
    // The list's ids name other orders once the data was switched under it: no number is asked for
    // them.
    if (mode == 0 && qlk::core::RefusedOnSwitchedData()) return;
    const int ticked = mode == 0 ? TickedOrderCount(session) : 1;
    if (ticked == 1 && mode == 0) ShowMessage("单个订单不必勾选！");
    if (ticked >= 2) {
        StartBatchRun(ticked);
        return;
    }
    session.WaybillResult = 0;
    if (mode == 0 && !FindHeadRow(session)) return;
    if (!CheckContents(session, window, mode)) return;
    try {
        RequestNumber(*this, session, window);
    } catch (const std::exception& e) {
        // The order keeps what was posted before the error.
        Fail(session);
        if (const std::string text = UnexpectedFailure("waybill engine", e); !text.empty()) ShowMessage(text);
    }
}
