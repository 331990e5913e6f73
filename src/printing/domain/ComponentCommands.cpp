/*
 * Builds both configuration commands by joining text. Head opens the outer object with the members
 * the two share and leaves it open; the caller adds the printer member and closes it. The offsets
 * pass through Millimetres on the way.
 */
#include "printing/domain/ComponentCommands.h"

#include "platform/text/SysUtils.h"

namespace qlk::printing {

namespace {

std::string Head(const char* cmd) {
    return std::string("{\"cmd\":\"") + cmd + "\",\"requestID\":\"" + kConfigRequestId + "\",\"version\":\"1.0\"";
}

}  // namespace

std::string Millimetres(double centimetres) { return FloatToStr(centimetres * 10); }

std::string GetPrinterConfigCommand(const std::string& printer) {
    return Head("getPrinterConfig") + ",\"printer\":\"" + printer + "\"}";
}

std::string SetPrinterConfigCommand(PrinterConfigSender sender, const PrinterConfig& config) {
    using enum PrinterConfigSender;
    const char* flag = config.logo ? "true" : "false";
    std::string printer = "{\"name\":\"" + config.printer + "\"";
    // Only PrintStart can leave the logo pair out, and only at a count of exactly 1; with 0 or 2
    // it writes both keys.
    if (sender != PrintStart || config.logoFlagCount != 1)
        printer += std::string(",\"needTopLogo\":") + flag + ",\"needBottomLogo\":" + flag;
    if (sender == PrintStart || sender == Preview) printer += ",\"orientation\": 0";
    if (sender == PrintStart) printer += ",\"autoOrientation\": false";
    if (sender == PrintStart || sender == Apply)
        printer += ",\"horizontalOffset\":" + Millimetres(config.horizontalCm) +
                   ",\"verticalOffset\":" + Millimetres(config.verticalCm) +
                   ",\"paperSize\":{\"width\":100,\"height\":180}";
    // The first brace closes the printer object, the second the object Head opened.
    return Head("setPrinterConfig") + ",\"printer\":" + printer + "}}";
}

}  // namespace qlk::printing
