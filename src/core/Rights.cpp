// Rights checks and the users window's opening, on the main window.
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit16.h"
#include "core/Users.h"

bool TForm1::CheckRight(const std::string& right) {
    if (Form16 && Form16->RightGranted(right)) return true;
    ShowMessage(qlk::core::kRefused);
    return false;
}

bool TForm1::odedit() { return CheckRight("odedit"); }

void TForm1::SpeedButton55Click(TObject*) {
    TForm16& users = *Form16;
    users.MainAccountMode = users.LoginIsMainAccount() ? 1 : 0;
    // Only the main account types user names; rights change through clicks alone.
    users.DBGridEh2->SetReadOnly(users.MainAccountMode != 1);
    users.ADOQuery1->SetFilter(qlk::core::UserFilter(Form15->ComboBox1->Text()));
    users.ADOQuery1->SetFiltered(!users.RightGranted("useredit"));
    users.MemTableEh1->Close();
    users.ADOQuery1->Close();
    users.MemTableEh1->Open();
    users.Panel3->Hide();
    users.Show();
}
