// The own print engine prints from the print dialog: one order's waybill or delivery note, or
// the stock-up list, then marks what was printed and may ask whether to ship.
#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/os/Log.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/PrintMarks.h"
#include "shops/Unit2.h"
#include "shops/Unit4.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillSteps.h"

using namespace qlk::printing;

void TForm5::PrintThroughEngine(TObject* sender) {
    qlk::core::Session& session = Form1->RunSession();
    TMemTableEh& grid = session.ListBuffer();
    TADOQuery& orders = session.ListQuery();
    const int shopRow = CurrentShopRow();
    const int kind = session.PrintRun.PrintKind;
    if (kind == 1) {
        qlk::data::LocateSameRow(orders, grid, "id");
        ToHeadRow(orders);
        const int result = Form1->TaskKeys(tkPrintNote, WithServerClock({.row = Form4->ADOQuery1->RecNo(),
                                                                         .id = orders.FieldByName("id")->AsString(),
                                                                         .text = "",
                                                                         .shopRow = shopRow}));
        if (result >= 0) {
            qlk::data::LocateSameRow(grid, orders, "id");
            MarkNotePrinted(orders, session.OrderConnection());
            RefreshOrderList();
        }
        Close();
        if (result < 0) ReportEngineFailure();
        return;
    }
    if (kind != 0) {
        const int result = Form1->TaskKeys(tkPrintStockList,
                                           {.row = 1, .shopRow = shopRow, .listCondition = session.List.ShownRows()});
        Close();
        if (result < 0) ReportEngineFailure();
        return;
    }

    qlk::data::LocateSameRow(orders, grid, "id");
    // The number is asked for and stored where the order's label is, whichever row is current.
    if (!qlk::waybill::LocateOrderHead(session.OrderConnection(), orders, orders, "打印")) {
        Close();
        return;
    }
    qlk::data::LocateSameRow(grid, orders, "id");
    Hide();
    const ExpressTemplate t = CurrentExpressTemplate();
    OrderWaybill shown = OrderWaybillOf(orders);
    shown.number = grid.FieldByName("快递单号")->AsString();
    shown.courier = grid.FieldByName("快递")->AsString();
    shown.courierCode = TemplateCourierCode(shown.courier);
    if (t.group == "热敏" && HeldNumberFor(t, shown, true) != HeldNumber::Fitting && !PassSubscriptionCheck(sender))
        return;
    if (NumberForPrint(1, true, true, shown) > 0) {
        Close();
        return;
    }
    Form1->SetPrinterA();
    qlk::data::LocateSameRow(orders, grid, "id");
    ToHeadRow(orders);
    const int result = Form1->TaskKeys(tkPrintWaybill, WithServerClock({.row = Form2->MemTableEh1->RecNo(),
                                                                        .id = orders.FieldByName("id")->AsString(),
                                                                        .text = WaybillNo,
                                                                        .shopRow = shopRow,
                                                                        .dpiIndex = Form1->DpiIndex,
                                                                        .serial = 0}));
    if (result < 0) {
        Close();
        ReportEngineFailure();
        return;
    }
    qlk::data::LocateSameRow(grid, orders, "id");
    MarkWaybillPrinted(orders, session.OrderConnection(), session.Link.ServerNow());
    if (!OpenShipPromptIfDue(grid.FieldByName("gid")->AsInteger() == 1, 1)) RefreshOrderList();
    Close();
}
