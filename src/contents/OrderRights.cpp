// The right to change orders, checked by every command that writes them.
#include "core/Unit1.h"
#include "core/Unit16.h"

bool TForm1::odedit() {
    TDataSet& user = *Form16->MemTableEh1;
    // Without any user row the login let the main account in, which holds every right.
    if (!user.Active() || user.IsEmpty() || user.FieldByName("odedit")->AsInteger() != 0) return true;
    ShowMessage("无此权限，请用主账号登录！");
    return false;
}
