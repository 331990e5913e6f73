// Account activation behind the authorisation window's confirm step. Stand-ins until the
// finishers are built: they accept the code without writing an account, and the completion
// only brings the shop table and list up to date.
#include "core/Unit1.h"
#include "shops/Unit6.h"

void TForm6::Button2Click(TObject*) {}
void TForm6::Button3Click(TObject*) {}
void TForm6::Button4Click(TObject*) {}
void TForm6::Button6Click(TObject*) {}

void TForm6::EnableTemplatesByCodeList(const std::string&) {}

bool TForm6::SenderComplete() { return true; }

void TForm6::RefreshAfterActivation() {
    TADOTable* table = Form1->ADOTable1;
    TADOQuery* shops = Form1->ADOQuerya;
    const int tableRow = table->Active() ? table->RecNo() : 0;
    const int shopRow = shops->Active() ? shops->RecNo() : 0;
    table->Close();
    table->Open();
    shops->Close();
    shops->Open();
    if (tableRow > 0 && tableRow <= table->RecordCount()) table->SetRecNo(tableRow);
    if (shopRow > 0 && shopRow <= shops->RecordCount()) shops->SetRecNo(shopRow);
}
