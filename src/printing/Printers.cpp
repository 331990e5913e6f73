/*
 * Lists printers from a replaceable source held in one function-local static, and asks Qt for the
 * machine's own when that source is empty.
 */
#include "printing/Printers.h"

#include <QPrinterInfo>

namespace qlk::printing {

namespace {

PrinterSource& Source() {
    static PrinterSource source;
    return source;
}

PrinterList MachinePrinters() {
    PrinterList list;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) list.names.push_back(name.toStdString());
    list.names.push_back(kPdfPrinterName);
    list.defaultName = QPrinterInfo::defaultPrinterName().toStdString();
    return list;
}

}  // namespace

PrinterList Printers() { return Source() ? Source()() : MachinePrinters(); }

PrinterSource SetPrinterSource(PrinterSource source) {
    // Taken out before the new source goes in, so the caller can restore it later.
    PrinterSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

}  // namespace qlk::printing
