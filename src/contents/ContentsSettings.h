#pragma once
// The composers' bridges to the main window's datasets. Everything here runs on the UI thread;
// the options as the settings page holds them are TForm1::ContentsOptionsShown.
#include <string>

#include "contents/domain/ListContents.h"

namespace qlk::contents {

// The contents text of the order list's current row, its 品名 (a short name) and 规格 written back
// as composed. The only call here that a worker may make: the work runs on the UI thread.
std::string ComposeCurrentRow();

}  // namespace qlk::contents
