#pragma once
// Steps the import roads share on the UI thread.
#include <functional>
#include <string>

#include "exchange/domain/ImportRow.h"

class TForm1;

namespace qlk::exchange {

// Whether the end of an import marks the time column ascending even when the list already was.
enum class SortMarker { Always, OnlyWhenDescending };

// After rows were stored: the order list in ascending time order (the merge run reopens it),
// the progress window closed, OrdersChanged 1 and the merge run started.
void FinishImport(TForm1& form, SortMarker marker);

// Which goods columns of an import row its contents text is built from: a fixed-format row's
// text is built before its specification and quantity are written.
enum class ContentsFrom { NameOnly, RowAsItStands };

// What getnames builds, for import rows off the order list: the package-contents text, the
// goods' short name put into 品名 when the catalogue has it. The options and the catalogue are
// taken now, on the UI thread.
std::function<void(ImportRow& row)> ContentsComposer(TForm1& form, ContentsFrom from);

// A run that stopped on a row: what the user is told, naming the file line of the first row not
// stored and how many rows were stored before it.
std::string ImportStoppedText(int line, int rowsStored);
// The import could not begin on the order file: nothing of the file was stored.
std::string ImportNotStartedText();

}  // namespace qlk::exchange
