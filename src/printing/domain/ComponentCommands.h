#pragma once
// The configuration commands sent to a local print component: compact JSON in UTF-8, keys in a
// fixed order, one blank after the colons of "orientation" and "autoOrientation" as the
// components expect.
#include <string>

namespace qlk::printing {

// requestID of both configuration commands.
inline constexpr const char* kConfigRequestId = "123458976";

// Asks the component for the settings it keeps for `printer`.
std::string GetPrinterConfigCommand(const std::string& printer);

// Who sends setPrinterConfig; each sender writes its own selection of keys.
enum class PrinterConfigSender {
    PrintStart,  // 确定 starting a print
    Apply,       // 应用
    LogoBox,     // the 打印快递LOGO box
    Preview,     // a waybill preview
};

struct PrinterConfig {
    std::string printer;
    bool logo = false;        // the dialog's 打印快递LOGO box
    int logoFlagCount = 0;    // how many logo flags the component reported; 1 leaves the pair out
    double horizontalCm = 0;  // 左右偏移
    double verticalCm = 0;    // 上下偏移
};

std::string SetPrinterConfigCommand(PrinterConfigSender sender, const PrinterConfig& config);

// Centimetres as the commands' millimetres: up to 15 significant digits, no trailing zeros
// (1.30 gives "13", 0.15 gives "1.5", -0.20 gives "-2").
std::string Millimetres(double centimetres);

}  // namespace qlk::printing
