// The import window's line builder is the one every order writer uses.
#include "contents/ContentsSettings.h"
#include "exchange/Unit18.h"

std::string TForm18::getnames() { return qlk::contents::ComposeCurrentRow(); }
