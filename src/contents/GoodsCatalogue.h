#pragma once
// The goods catalogue of the settings page (jxc_citem in backup.dba): one shop's goods of one
// list type at a time, with the short names the contents text uses.
#include <string>

class TForm1;

namespace qlk::contents {

// Loads the shown goods list (the current shop and list type, rows not hidden) into the
// catalogue query and the grid. The reload's own data change does not count as an edit.
void ReloadGoodsList(TForm1& form);

}  // namespace qlk::contents
