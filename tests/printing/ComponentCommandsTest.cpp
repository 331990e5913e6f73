// The configuration commands byte for byte, as the components read them: each sender's keys in
// their order, the blanks after two colons, the offsets in millimetres.
#include <gtest/gtest.h>

#include "printing/domain/ComponentCommands.h"

namespace {

using qlk::printing::PrinterConfigSender;

// The whole string is compared, so the fixed requestID, the key order and the printer name written
// as is, without escapes, are all part of the contract. The printer is a plain string here, while
// setPrinterConfig sends an object.
TEST(ComponentCommands, GetPrinterConfigNamesThePrinter) {
    EXPECT_EQ(qlk::printing::GetPrinterConfigCommand("办公室打印机"),
              R"({"cmd":"getPrinterConfig","requestID":"123458976","version":"1.0","printer":"办公室打印机"})");
}

// Which keys appear depends on the sender and, for PrintStart, on the logo flag count. With a
// count of 1 PrintStart leaves both logo keys out, while Apply, LogoBox and Preview write them at
// that same count.
TEST(ComponentCommands, EachSenderWritesItsKeys) {
    // Leaves the command and its printer object open, so each case's rest has to close both.
    const std::string head =
        R"({"cmd":"setPrinterConfig","requestID":"123458976","version":"1.0","printer":{"name":"P1")";
    // Its three braces close paperSize, printer and the command. Senders without a paper size end
    // their rest with two braces instead.
    const std::string paper = R"(,"paperSize":{"width":100,"height":180}}})";
    const struct {
        PrinterConfigSender sender;
        bool logo;
        int logoFlags;
        // Given in centimetres and written as millimetres without trailing zeros: 1.30 becomes 13,
        // 0.15 becomes 1.5 and -0.20 becomes -2. LogoBox and Preview get offsets too, to show that
        // they write none.
        double horizontal, vertical;
        std::string rest;
    } cases[] = {
        {PrinterConfigSender::PrintStart, true, 0, 1.30, 0.15,
         R"(,"needTopLogo":true,"needBottomLogo":true,"orientation": 0,"autoOrientation": false,)"
         R"("horizontalOffset":13,"verticalOffset":1.5)" +
             paper},
        {PrinterConfigSender::PrintStart, false, 1, -0.20, 1.30,
         R"(,"orientation": 0,"autoOrientation": false,"horizontalOffset":-2,"verticalOffset":13)" + paper},
        {PrinterConfigSender::PrintStart, false, 2, 0.15, -0.20,
         R"(,"needTopLogo":false,"needBottomLogo":false,"orientation": 0,"autoOrientation": false,)"
         R"("horizontalOffset":1.5,"verticalOffset":-2)" +
             paper},
        {PrinterConfigSender::Apply, true, 1, 1.30, -0.20,
         R"(,"needTopLogo":true,"needBottomLogo":true,"horizontalOffset":13,"verticalOffset":-2)" + paper},
        {PrinterConfigSender::Apply, false, 0, 0, 0,
         R"(,"needTopLogo":false,"needBottomLogo":false,"horizontalOffset":0,"verticalOffset":0)" + paper},
        {PrinterConfigSender::LogoBox, false, 1, 1.30, 0.15, R"(,"needTopLogo":false,"needBottomLogo":false}})"},
        {PrinterConfigSender::LogoBox, true, 2, 0, 0, R"(,"needTopLogo":true,"needBottomLogo":true}})"},
        {PrinterConfigSender::Preview, true, 1, 1.30, 0.15,
         R"(,"needTopLogo":true,"needBottomLogo":true,"orientation": 0}})"},
    };
    for (const auto& c : cases) {
        // Names a failing case by its index in the table. The loop must bind by reference, as the
        // address of a copy would give no index.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(qlk::printing::SetPrinterConfigCommand(c.sender, {.printer = "P1",
                                                                    .logo = c.logo,
                                                                    .logoFlagCount = c.logoFlags,
                                                                    .horizontalCm = c.horizontal,
                                                                    .verticalCm = c.vertical}),
                  head + c.rest);
    }
}

}  // namespace
