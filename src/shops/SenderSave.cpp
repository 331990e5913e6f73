// 保存 of the settings page's sender group: the current shop's row, and the row whose sender the
// shop's waybills print or that stands for all shops of its kind, in one transaction.
#include <exception>
#include <functional>

#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "shops/domain/ShopTable.h"

namespace {

struct SenderColumn {
    const char* column;
    TEdit* TForm1::*box;  // null for the derived columns
};

// Order of writing; 签名 and 始发地 belong to the shop's own row only.
const SenderColumn kSenderColumns[] = {
    {"姓名", &TForm1::Edit1},    {"单位名称", &TForm1::Edit2}, {"prov", &TForm1::Edit26},   {"city", &TForm1::Edit27},
    {"area", &TForm1::Edit28},   {"town", &TForm1::Edit29},    {"address", &TForm1::Edit3}, {"地址", nullptr},
    {"固话", &TForm1::Edit4},    {"邮编", &TForm1::Edit5},     {"签名", &TForm1::Edit6},    {"网址", &TForm1::Edit7},
    {"自定义1", &TForm1::Edit8}, {"自定义2", &TForm1::Edit9},  {"手机", &TForm1::Edit10},   {"始发地", &TForm1::Edit11},
    {"电话", nullptr},           {"备注", &TForm1::Edit12},
};

// A row that is an account of its own; an empty or non-numeric 密码 is not.
bool MainAccount(TDataSet& row) { return StrToIntDef(Trim(FieldText(row, "密码")), 0) == 1; }

void WriteSender(TForm1& f, TDataSet& row, bool ownRow) {
    const std::string whole =
        f.Edit26->Text() + f.Edit27->Text() + f.Edit28->Text() + f.Edit29->Text() + f.Edit3->Text();
    const std::string phones = Trim(f.Edit4->Text() + " " + f.Edit10->Text());
    row.Edit();
    for (const SenderColumn& c : kSenderColumns) {
        const std::string name = c.column;
        if (!ownRow && (name == "签名" || name == "始发地")) continue;
        const std::string value = c.box ? (f.*c.box)->Text() : name == "地址" ? whole : phones;
        if (FieldText(row, c.column) != value) row.FieldByName(c.column)->SetAsString(value);
    }
    row.Post();
}

// Moves to the first row that passes `fits`; without one the dataset stays where it was.
void MoveToFirst(TDataSet& rows, const std::function<bool(TDataSet&)>& fits) {
    const TBookmark here = rows.GetBookmark();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (fits(rows)) return;
    rows.GotoBookmark(here);
}

// Moves the shop list to the row that shares the shop's sender; false when none does.
bool MoveToRelatedRow(TForm1& f, TDataSet& shops) {
    const std::string lb = FieldText(shops, "lb");
    const std::string type = FieldText(shops, "type");
    const bool main = MainAccount(shops);
    if (lb == "全部" || (!main && !f.CheckBox56->Checked())) {
        // The shop prints the sender of the account it uses.
        const std::string shopId = FieldText(shops, "shopid");
        if (!shopId.empty())
            shops.Locate("用户名", Variant(shopId), f.LocateOpts);
        else
            MoveToFirst(shops, [&](TDataSet& r) {
                return r.FieldByName("cp")->AsBoolean() && (type == "OTHERS" || FieldText(r, "type") == type);
            });
        return true;
    }
    if (main) {
        // An account of several shops keeps the row of all shops of its kind up to date.
        if (qlk::shops::ShopsOfType(*f.ADOConnection2, FieldText(*f.ADOTable1, "type")) > 1)
            MoveToFirst(shops,
                        [&](TDataSet& r) { return FieldText(r, "lb") == "全部" && FieldText(r, "type") == type; });
        return true;
    }
    return false;
}

void ReopenAt(TDataSet& rows, int recNo) {
    rows.Close();
    rows.Open();
    if (recNo > 0 && recNo <= rows.RecordCount()) rows.SetRecNo(recNo);
}

}  // namespace

void TForm1::SpeedButton9Click(TObject*) {
    TDataSet& shops = *ADOQuerya;
    if (!shops.Active() || shops.IsEmpty()) return;
    if (Edit3->Text().empty()) Edit3->SetText("1201");
    const int shopRecNo = shops.RecNo();
    try {
        TADOTransaction transaction(ADOConnection2);
        WriteSender(*this, shops, true);
        if (MoveToRelatedRow(*this, shops)) {
            WriteSender(*this, shops, false);
            shops.SetRecNo(shopRecNo);
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("sender not saved", e);
        // The list shows what the file holds again; the boxes keep what was typed.
        try {
            ReopenAt(shops, shopRecNo);
        } catch (const std::exception& again) {
            qlk::os::LogSwallowed("shop list not reopened after a failed sender save", again);
        }
        Application->MessageBox("寄件信息未能保存，请稍后再试！", "提示信息", MB_OK);
        return;
    }
    SenderEdited = 0;
    ReopenAt(*ADOTable1, ADOTable1->RecNo());
}
