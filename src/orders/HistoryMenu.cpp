// The history menu's order commands: deleting an archived order and taking one back into the
// working store. Both change orders, so both need the order-editing right.
#include <exception>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "orders/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace {

void ReloadHistory(TForm1& form) {
    form.ADOQuery2->Close();
    form.ADOQuery2->Open();
    const int row = form.MemTableEh3->RecNo();
    form.MemTableEh3->Close();
    form.MemTableEh3->Open();
    if (row > 0) form.MemTableEh3->SetRecNo(row);
}

// The archived row under the grid's cursor, in the history statement; null when there is none.
TADOQuery* CurrentArchivedRow(TForm1& form) {
    TMemTableEh& rows = *form.MemTableEh3;
    if (!rows.Active() || rows.IsEmpty() || !form.ADOQuery2->Active()) return nullptr;
    return form.ADOQuery2->Locate("id", rows.FieldByName("id")->Value()) ? form.ADOQuery2 : nullptr;
}

}  // namespace

void TForm1::N32Click(TObject*) {
    TADOQuery* archived = CurrentArchivedRow(*this);
    if (!archived || !odedit()) return;
    if (Application->MessageBox("确实要删除订单吗？", "提示信息", MB_YESNO) != IDYES) return;
    try {
        qlk::orders::OrderDeletion deletion;
        if (archived->FieldByName("ordercount")->AsInteger() < 2)
            deletion.rows.push_back(archived->FieldByName("id")->Value());
        else  // every line of a merged or multi-line order goes with it
            deletion.orders.push_back(archived->FieldByName("tid")->Value());
        qlk::orders::StoreOf(*this).DeleteArchived(deletion);
        ReloadHistory(*this);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archived order not deleted", e);
        ShowMessage("订单未能删除，" + qlk::core::InOwnWords(e));
    }
}

void TForm1::N33Click(TObject*) {
    TADOQuery* archived = CurrentArchivedRow(*this);
    if (!archived || !odedit()) return;
    const std::string tid = archived->FieldByName("tid")->AsString();
    try {
        // Only an order the working store no longer holds is taken back.
        qlk::orders::StoreOf(*this).TakeBackFromArchive(tid);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archived order not taken back", e);
        ShowMessage("订单未能撤回，" + qlk::core::InOwnWords(e));
        return;
    }
    if (ADOQuery1->Active()) qlk::orders::ReloadOrderList(*this);
    ShowMessage("请在订单处理已打印里面查找此订单！");
}
