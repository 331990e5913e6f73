#pragma once
// The main window's sender boxes as the account finishers of the authorisation window fill them;
// the account rows themselves are shops/domain/AccountRow.h.
#include "shops/domain/AccountRow.h"

class TDataSet;
class TForm1;

namespace qlk::shops {

// Columns of the main window's sender boxes: the eight that show the current shop's sender and
// all sixteen.
enum class SenderBoxes { Eight, Sixteen };
void LoadSenderBoxes(TForm1& main, TDataSet& row, SenderBoxes which);

}  // namespace qlk::shops
