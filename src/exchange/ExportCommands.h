#pragma once
// What the export dialog and the history page's exports share: the menu commands' binding, the
// tick test, writing a file whole and the workbook handed to the desktop's spreadsheet program.
#include <functional>
#include <string>

#include "exchange/domain/OrderExport.h"

class TDataSet;

namespace qlk::exchange {

// Whether the order list holds a ticked order (the list's cursor moves to it).
bool AnyOrderTicked(TDataSet& orders);

// Hides the busy window and says `text`.
void SayExport(const std::string& text);

// Writes `bytes` over `path` as one whole file; on failure says so (the old file stays) and
// returns false.
bool WriteExportFile(const std::string& path, const std::string& bytes);

// Hands a written file to the desktop's program for it.
void OpenExported(const std::string& path);

struct WorkbookExport {
    const char* layout;            // layout file of the program folder, without ".json"
    bool layoutFirst;              // the layout is looked for before the spreadsheet program
    const char* noProgramMessage;  // said when the desktop has no spreadsheet program
    bool offerDownload = false;    // then also open the spreadsheet program's download
};

// The workbook under the layout's header rows, written to the program folder's 导出 folder as
// "<layout>-<yyyyMMdd-HHmmss>.xlsx" and opened in the spreadsheet program. False after saying
// why when nothing was written. `rows` is asked only once both tests passed.
bool ExportWorkbook(const WorkbookExport& spec, const std::function<ExportRows()>& rows);

}  // namespace qlk::exchange
