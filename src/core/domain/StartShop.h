#pragma once
// The shop the program starts on, in the shop and account table tuser.
#include <string>

class TDataSet;

namespace qlk::core {

// Moves the shop table to the main Taobao account, else the first Taobao shop, else "admin".
// True when a Taobao row was found.
bool LocateStartShop(TDataSet& shops);

// Start-up's choice of the start shop on `shops`: the chosen row's name (the notices are asked
// for it), and whether the notice base follows the data base, as for a Taobao installation or an
// admin row of ver 1.
struct StartShop {
    std::string name;
    bool noticeFollowsData = false;
};
StartShop ChooseStartShop(TDataSet& shops);

}  // namespace qlk::core
