#pragma once
// The printers the print dialog offers: the machine's printers in the system's order, then a PDF
// file printer that writes into a folder of the program folder, so a machine without printers
// prints too.
#include <functional>
#include <string>
#include <vector>

#include "platform/printengine/Render.h"

namespace qlk::printing {

inline constexpr const char* kPdfPrinterName = qlk::print::kFilePrinterName;

struct PrinterList {
    std::vector<std::string> names;
    // The system's default printer; empty when it has none.
    std::string defaultName;
};

PrinterList Printers();

// Tests give the dialog a fixed list; an empty source restores the machine's. Returns the source
// it replaces.
using PrinterSource = std::function<PrinterList()>;
PrinterSource SetPrinterSource(PrinterSource source);

}  // namespace qlk::printing
