// 快递单打印 on a print-component template: the component is linked, the dialog's show asks it
// for the chosen printer's settings and takes over its logo flags.
#include "PrintFixture.h"

#include "printing/Printers.h"

namespace printtest {
namespace {

class PrintCommand : public PrintFixture {
protected:
    PrintCommand()
        : printers_(qlk::printing::SetPrinterSource([] {
              return qlk::printing::PrinterList{{"打印机一", "打印机二"}, "打印机二"};
          })) {}
    ~PrintCommand() override { qlk::printing::SetPrinterSource(std::move(printers_)); }

    qlk::printing::PrinterSource printers_;
};

TEST_F(PrintCommand, TheDialogAsksTheComponentForThePrintersSettings) {
    UseProvider(2, {}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
    AddOrder("A");
    ShowOrders();
    Form5->ReplyArrived = 0;
    Dialogs().AnswerModal([this](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        ASSERT_TRUE(cainiao_.WaitForReceived(1));
        EXPECT_EQ(cainiao_.ReceivedCommands("getPrinterConfig"),
                  std::vector<std::string>{
                      R"({"cmd":"getPrinterConfig","requestID":"123458976","version":"1.0","printer":"打印机二"})"});
        ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->ReplyArrived == 1; }));
        EXPECT_TRUE(Form5->CheckBox1->Checked()) << "the component prints both logos";
        EXPECT_EQ(Form5->ComboBox1->Items()->Count(), 2);
        Form5->BitBtn3->Click();
    });
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Form1->TemplateFile, "ytocn-1.rmf");
}

}  // namespace
}  // namespace printtest
