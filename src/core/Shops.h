#pragma once
// The shop and account table tuser: ADOTable1 (current shop) and ADOQuerya (shop list).
class TForm1;
class TDataSet;

namespace qlk::core {

// Moves the shop table to the main Taobao account, else the first Taobao shop, else "admin".
// True when a Taobao row was found.
bool LocateStartShop(TDataSet& shops);

// Start-up's choice of the start shop: the notice base follows the data base for a Taobao
// installation (or an admin row of ver 1), and NoticeUserName is the chosen row's name.
void ChooseStartShop(TForm1& form);

}  // namespace qlk::core
