// The history menu's order commands: deleting an archived order and taking one back into the
// working store. Both change orders, so both need the order-editing right.
#include <exception>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace {

// The history statement read again, the grid's rows keeping their row number.
void ReloadHistory(TADOQuery& history, TMemTableEh& rows, qlk::core::HeldIds& held) {
    held.Read();
    history.Close();
    history.Open();
    const int row = rows.RecNo();
    rows.Close();
    rows.Open();
    if (row > 0) rows.SetRecNo(row);
}

// The archived row under the grid's cursor, in the history statement; null when there is none.
TADOQuery* CurrentArchivedRow(TMemTableEh& rows, TADOQuery& history) {
    if (!rows.Active() || rows.IsEmpty() || !history.Active()) return nullptr;
    return history.Locate("id", rows.FieldByName("id")->Value()) ? &history : nullptr;
}

}  // namespace

bool TForm1::HistoryReadAgainIfStale() {
    if (!HistoryHeld.RefusedAsStale()) return false;
    try {
        ReloadHistory(*ADOQuery2, *MemTableEh3, HistoryHeld);
    } catch (const std::exception& e) {
        // The list stays empty: the seller queries again.
        qlk::os::LogSwallowed("history list not read again after the switch", e);
        MemTableEh3->Close();
        ADOQuery2->Close();
    }
    return true;
}

void TForm1::N32Click(TObject*) {
    TADOQuery* archived = CurrentArchivedRow(*MemTableEh3, *ADOQuery2);
    if (!archived || !odedit() || HistoryReadAgainIfStale()) return;
    if (Application->MessageBox("确实要删除订单吗？", "提示信息", MB_YESNO) != IDYES) return;
    try {
        qlk::orders::OrderDeletion deletion;
        if (archived->FieldByName("ordercount")->AsInteger() < 2)
            deletion.rows.push_back(archived->FieldByName("id")->Value());
        else  // every line of a merged or multi-line order goes with it
            deletion.orders.push_back(archived->FieldByName("tid")->Value());
        qlk::orders::StoreOf(RunSession()).DeleteArchived(deletion);
        ReloadHistory(*ADOQuery2, *MemTableEh3, HistoryHeld);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archived order not deleted", e);
        ShowMessage("订单未能删除，" + qlk::core::InOwnWords(e));
    }
}

void TForm1::N33Click(TObject*) {
    TADOQuery* archived = CurrentArchivedRow(*MemTableEh3, *ADOQuery2);
    if (!archived || !odedit() || HistoryReadAgainIfStale()) return;
    const std::string tid = archived->FieldByName("tid")->AsString();
    try {
        // Only an order the working store no longer holds is taken back.
        qlk::orders::StoreOf(RunSession()).TakeBackFromArchive(tid);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archived order not taken back", e);
        ShowMessage("订单未能撤回，" + qlk::core::InOwnWords(e));
        return;
    }
    if (ADOQuery1->Active()) qlk::orders::ReloadOrderList(RunSession());
    ShowMessage("请在订单处理已打印里面查找此订单！");
}
