#pragma once
// The main window's controls of the package-contents format and of the goods catalogue.

class TForm1;

namespace qlk::contents {

// Creates the group "快递单内件信息格式" on the settings page in its built-in states, and the box
// "合并已打印快递单" on the order page, and binds their handlers.
void CreateContentsControls(TForm1& form);

}  // namespace qlk::contents
