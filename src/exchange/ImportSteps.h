#pragma once
// Steps the import roads share on the UI thread.
#include <string>

class TForm1;

namespace qlk::exchange {

// After rows were stored: the order list in ascending time order (the merge run reopens it),
// the progress window closed, OrdersChanged 1 and the merge run started.
void FinishImport(TForm1& form);

// A run that stopped on a row: what the user is told, naming the file line of the first row not
// stored and how many rows were stored before it.
std::string ImportStoppedText(int line, int rowsStored);

}  // namespace qlk::exchange
