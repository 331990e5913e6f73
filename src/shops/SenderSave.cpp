// 保存 of the settings page's sender group: the current shop's row, and the row whose sender the
// shop's waybills print or that stands for all shops of its kind, in one transaction.
#include <exception>
#include <utility>

#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "shops/domain/AccountRow.h"

namespace {

// The boxes of the sender group by their tuser column.
const std::pair<const char*, TEdit * TForm1::*> kSenderBoxes[] = {
    {"姓名", &TForm1::Edit1},    {"单位名称", &TForm1::Edit2}, {"prov", &TForm1::Edit26},   {"city", &TForm1::Edit27},
    {"area", &TForm1::Edit28},   {"town", &TForm1::Edit29},    {"address", &TForm1::Edit3}, {"固话", &TForm1::Edit4},
    {"邮编", &TForm1::Edit5},    {"签名", &TForm1::Edit6},     {"网址", &TForm1::Edit7},    {"自定义1", &TForm1::Edit8},
    {"自定义2", &TForm1::Edit9}, {"手机", &TForm1::Edit10},    {"始发地", &TForm1::Edit11}, {"备注", &TForm1::Edit12},
};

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
    qlk::shops::SenderTexts sender;
    for (const auto& [column, box] : kSenderBoxes) sender[column] = (this->*box)->Text();
    try {
        TADOTransaction transaction(ADOConnection2);
        qlk::shops::WriteSender(shops, sender, true);
        if (qlk::shops::MoveToRelatedRow(shops, CheckBox56->Checked(), *ADOConnection2, *ADOTable1)) {
            qlk::shops::WriteSender(shops, sender, false);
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
    RefreshAccountTable();
}

void TForm1::RefreshAccountTable() { ReopenAt(*ADOTable1, ADOTable1->RecNo()); }
