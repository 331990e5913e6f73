// Saved senders of the manual order form: the sender box lists them, typing a phone picks its
// sender, and the two small buttons add, rename and delete them.
#include "core/Failures.h"
#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "entry/domain/Senders.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::entry::FlagScope;

namespace {

// The current shop row names the shop that may take the first sender's phone.
std::string CurrentShopAccount() {
    // An empty result means no shop can be named: the dataset is closed or has no row. Active() is
    // tested first, so the field is read only when there is a current row.
    TDataSet& shops = *Form1->ADOTable1;
    return shops.Active() && !shops.IsEmpty() ? shops.FieldByName("用户名")->AsString() : std::string();
}

// Closing and opening runs the shop query afresh but loses the current row, so Locate goes back to
// the shop by its account. The account has to be read before this call, as both callers do.
void ReloadShopRow(const std::string& account) {
    TDataSet& shops = *Form1->ADOTable1;
    shops.Close();
    shops.Open();
    shops.Locate("用户名", Variant(account), Form1->LocateOpts);
}

void ReportSenderFailure(const char* what, const std::exception& e) {
    qlk::os::LogSwallowed(what, e);
    ShowMessage(qlk::entry::IsSavedPhoneConflict(e) ? "该电话号码已保存为其他发件人，请重新打开窗口后再试！"
                                                    : "发件人保存失败：" + qlk::core::InOwnWords(e));
}

}  // namespace

void TForm10::BindSenderEvents() {
    SpeedButton15->OnClick = [this](TObject* s) { SpeedButton15Click(s); };
    SpeedButton16->OnClick = [this](TObject* s) { SpeedButton16Click(s); };
    ComboBox4->OnCloseUp = [this](TObject* s) { ComboBox4CloseUp(s); };
    ComboBox4->OnChange = [this](TObject* s) { ComboBox4Change(s); };
}

// The order by id matters: item i of ComboBox4 stands for record i + 1 here, and the handlers
// convert between the two by position alone.
void TForm10::OpenSenders() {
    ADOQuery2->Close();
    ADOQuery2->SetSQL(SqlFragment("select id,sendname,sendphone from sendn order by id"));
    ADOQuery2->Open();
}

// No phone means no sender to save, and WriteOrder then skips that step. The name may still be
// empty here.
std::optional<qlk::entry::SenderWrite> TForm10::SenderOfOrder() const {
    const std::string phone = Trim(Edit7->Text());
    if (phone.empty()) return std::nullopt;
    return qlk::entry::SenderWrite{Trim(ComboBox4->Text()), phone, CurrentShopAccount()};
}

void TForm10::SendersSaved(const std::string& phone) {
    // The typed name is kept before the list is rebuilt, so it can be put back when no saved
    // sender has this phone.
    const std::string shown = ComboBox4->Text();
    OpenSenders();
    ComboBox4->Items()->Clear();
    for (ADOQuery2->First(); !ADOQuery2->Eof(); ADOQuery2->Next())
        ComboBox4->Items()->Add(ADOQuery2->FieldByName("sendname")->AsString());
    if (ADOQuery2->Locate("sendphone", Variant(phone), Form1->LocateOpts))
        ComboBox4->SetItemIndex(ADOQuery2->RecNo() - 1);
    else
        ComboBox4->SetText(shown);
    // Saving may have given the shop its phone, so its row is read again, with the account copied
    // before the dataset closes.
    if (const std::string shop = CurrentShopAccount(); !shop.empty()) ReloadShopRow(shop);
}

// The phone decides what happens: a saved one has its sender renamed, a new one adds a sender.
// Locate also moves ADOQuery2 to the match, which is where the row number and id below come from.
void TForm10::SpeedButton15Click(TObject*) {
    const std::string phone = Trim(Edit7->Text()), name = Trim(ComboBox4->Text());
    if (phone.empty()) return void(ShowMessage("请输入电话号码！"));
    if (name.empty()) return void(ShowMessage("请输入发件人！"));
    TADOConnection& orders = *Form1->ADOConnection2;
    if (ADOQuery2->Locate("sendphone", Variant(phone), Form1->LocateOpts)) {
        // Read before OpenSenders moves the cursor. Record 3, for example, is item 2 of the box.
        const int row = ADOQuery2->RecNo();
        try {
            qlk::entry::RenameSender(orders, ADOQuery2->FieldByName("id")->AsLargeInt(), name);
        } catch (const std::exception& e) {
            return ReportSenderFailure("renaming a saved sender", e);
        }
        OpenSenders();
        ComboBox4->Items()->SetStrings(row - 1, name);
        ComboBox4->SetItemIndex(row - 1);
        ShowMessage("电话号码已存在！");
        return;
    }
    // The same copy of the account serves AddSender and the reload, so both mean one shop even if
    // the current row moves in between.
    const std::string shop = CurrentShopAccount();
    bool shopTookPhone = false;
    try {
        TADOTransaction transaction(&orders);
        shopTookPhone = qlk::entry::AddSender(orders, name, phone, shop);
        transaction.Commit();
    } catch (const std::exception& e) {
        return ReportSenderFailure("saving a sender", e);
    }
    OpenSenders();
    // The name goes to the end of the box, which matches the query's order as long as the new row
    // has the highest id.
    ComboBox4->Items()->Add(name);
    if (shopTookPhone) ReloadShopRow(shop);
}

void TForm10::SpeedButton16Click(TObject*) {
    const std::string shown = ComboBox4->Text(), name = Trim(shown);
    TADOConnection& orders = *Form1->ADOConnection2;
    try {
        // A name saved with outer spaces is first stored trimmed, so that the search by the
        // trimmed name below finds that row.
        if (shown != name && ADOQuery2->Locate("sendname", Variant(shown), Form1->LocateOpts)) {
            qlk::entry::RenameSender(orders, ADOQuery2->FieldByName("id")->AsLargeInt(), name);
            OpenSenders();
        }
        if (!ADOQuery2->Locate("sendname", Variant(name), Form1->LocateOpts)) return;
        qlk::entry::DeleteSender(orders, ADOQuery2->FieldByName("id")->AsLargeInt());
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("deleting a saved sender", e);
        return void(ShowMessage("发件人删除失败：" + qlk::core::InOwnWords(e)));
    }
    // The query has not been reopened since the delete, so RecNo still gives the position the
    // deleted sender had.
    const int row = ADOQuery2->RecNo();
    FlagScope picking(SenderPicking);
    ComboBox4->Items()->Delete(row - 1);
    OpenSenders();
    if (ADOQuery2->IsEmpty()) {
        ComboBox4->SetText("");
        Edit7->SetText("");
        return;
    }
    // The selection moves to the sender that followed, or to the new last one. Deleting record 2
    // of 4 leaves 3 and picks min(2, 3) = 2; deleting record 4 picks min(4, 3) = 3.
    const int next = std::min(row, ADOQuery2->RecordCount());
    ADOQuery2->SetRecNo(next);
    ComboBox4->SetItemIndex(next - 1);
    Edit7->SetText(ADOQuery2->FieldByName("sendphone")->AsString());
}

void TForm10::ComboBox4CloseUp(TObject*) {
    const int index = ComboBox4->ItemIndex();
    // Without a picked item, or with an item that has no record behind it, the phone stays as it
    // is.
    if (index < 0 || !ADOQuery2->Active() || index >= ADOQuery2->RecordCount()) return;
    FlagScope picking(SenderPicking);
    ADOQuery2->SetRecNo(index + 1);
    Edit7->SetText(ADOQuery2->FieldByName("sendphone")->AsString());
}

void TForm10::ComboBox4Change(TObject*) { Modified = 1; }

void TForm10::Edit7Change(TObject*) {
    // The search by phone runs only while SenderPicking is 0. A phone filled in from a picked
    // sender therefore does not select again, which matters when two items could match.
    if (SenderPicking == 0 && ADOQuery2->Active() &&
        ADOQuery2->Locate("sendphone", Variant(Trim(Edit7->Text())), Form1->LocateOpts))
        ComboBox4->SetItemIndex(ADOQuery2->RecNo() - 1);
    SenderPicking = 0;
    Modified = 1;
}
