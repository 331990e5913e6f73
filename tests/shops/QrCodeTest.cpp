// 生成二维码 beside the shop's web address and the QR window's 确定, which saves qr.bmp.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>

#include "ShopFixture.h"
#include "platform/net/Deploy.h"
#include "shops/Unitqr.h"

namespace {

using shopstest::ShopFixture;

// Follows a shop's web address from the main window into the QR window and on to the saved
// picture. SetUp serves a local page in place of the service, so a click on SpeedButton19 opens
// Formqr and starts a load that Settle waits for; the confirm button can be used after that. Saved
// names the file that the confirm writes and that the last test blocks.
class QrCode : public ShopFixture {
protected:
    void SetUp() override {
        Start({"T淘宝"});
        // Matching by prefix lets one page answer whatever text is appended. Its black block sits
        // at 30, 35 and is 85 wide and high, the square the picture is cut from.
        program_.Web().ServePrefix(Service(), [](const std::string&) {
            return "<html><body style=\"margin:0\"><div style=\"position:absolute;left:30px;top:35px;width:85px;"
                   "height:85px;background:#000\"></div></body></html>";
        });
    }
    // The address ends in text=, so a test gets the full expected address by appending the encoded
    // text.
    static std::string Service() { return Deploy().Value("service", "qrcode") + "api.php?w=120&text="; }
    std::string Saved() const { return folder_.File("qr.bmp").string(); }
};

TEST_F(QrCode, AddressTravelsEncodedAndTheButtonWaitsForThePage) {
    // Encoding works on UTF-8 bytes, so 店 becomes %E5%BA%97, and a space becomes %20 rather than a
    // plus sign. An empty address still loads the page.
    struct {
        const char* address;
        const char* encoded;
    } cases[] = {{"http://shop.example/?a=1&b=2#top", "http%3A%2F%2Fshop.example%2F%3Fa%3D1%26b%3D2%23top"},
                 {"店铺 A", "%E5%BA%97%E9%93%BA%20A"},
                 {"", ""}};
    for (const auto& c : cases) {
        Form1->Edit7->SetText(c.address);
        Form1->SpeedButton19->Click();
        EXPECT_TRUE(Formqr->Visible());
        // Checked before Settle, while the load is pending: a confirm at this point would have no
        // finished code to save.
        EXPECT_FALSE(Formqr->SpeedButton1->Enabled());
        EXPECT_EQ(Formqr->SpeedButton1->Caption(), "正在生成请稍等");
        ASSERT_TRUE(program_.Web().Settle());
        EXPECT_EQ(program_.Web().Loads().back(), Service() + c.encoded);
        EXPECT_TRUE(Formqr->SpeedButton1->Enabled());
        EXPECT_EQ(Formqr->SpeedButton1->Caption(), "确定");
    }
}

TEST_F(QrCode, ConfirmSavesTheCodeAsAnEightyFivePixelBitmap) {
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "淘宝店");
    EXPECT_EQ(Form1->Edit7->Text(), "http://shop.example/a") << "the shop's web address from the switch";
    Form1->SpeedButton19->Click();
    ASSERT_TRUE(program_.Web().Settle());
    // A black square where the service draws the code: the picture must be exactly that square.
    QWidget code(Formqr->Widget());
    // The square is scaled like the form, but the saved picture must still be 85 pixels each way.
    code.setGeometry(TForm::s(30), TForm::s(35), TForm::s(85), TForm::s(85));
    // A plain child widget paints no background of its own; without this the black palette would
    // not show.
    code.setAutoFillBackground(true);
    code.setPalette(QPalette(Qt::black));
    code.show();
    code.raise();
    Formqr->SpeedButton1->Click();
    EXPECT_FALSE(Formqr->Visible());
    QImage saved(QString::fromStdString(Saved()), "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(85, 85));
    // The outermost pixels, 0 and 84, show a shift of the cut-out by a single pixel, which a look
    // at the middle would miss.
    for (const QPoint corner : {QPoint(0, 0), QPoint(84, 0), QPoint(0, 84), QPoint(84, 84)})
        EXPECT_EQ(saved.pixel(corner), qRgb(0, 0, 0)) << corner.x() << "," << corner.y();
}

TEST_F(QrCode, UnwritableFolderIsReportedAndTheWindowStays) {
    // A folder of the same name makes writing the file fail without a change to access rights.
    std::filesystem::create_directory(Saved());  // a folder where the picture should go
    Form1->SpeedButton19->Click();
    ASSERT_TRUE(program_.Web().Settle());
    // The answer is prepared before the click, because the message appears while the click is
    // being handled.
    program_.Dialogs().AnswerMessage();
    Formqr->SpeedButton1->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{"二维码图片未能保存，请检查程序文件夹是否可以写入！"});
    EXPECT_TRUE(Formqr->Visible());
}

}  // namespace
