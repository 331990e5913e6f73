#pragma once
// The main window's controls of the package-contents format and of the goods catalogue.

class TForm1;

namespace qlk::contents {

// Creates the groups "快递单内件信息格式" (options in their built-in states) and "商品设置" (the
// goods list) on the settings page and the box "合并已打印快递单" on the order page, and binds
// their handlers.
void CreateContentsControls(TForm1& form);

}  // namespace qlk::contents
