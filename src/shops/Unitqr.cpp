#include "shops/Unitqr.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "shops/GrantPages.h"

TFormqr* Formqr = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

constexpr int kPictureSide = 85;
const char* const kWaiting = "正在生成请稍等";

// The picture of the window's area at (30, 35) where the service draws the code, 85 pixels square.
QImage QrPicture(TForm& window) {
    const int side = TForm::s(kPictureSide);
    QImage area = window.Widget()->grab(QRect(TForm::s(30), TForm::s(35), side, side)).toImage();
    if (side != kPictureSide)
        area = area.scaled(kPictureSide, kPictureSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return area.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

TFormqr::TFormqr(TComponent* owner) : TForm(owner) {
    SetName("Formqr");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poDesktopCenter);
    SetColor(clWhite);
    qlk::core::SetDesignSize(this, 192, 196);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 0, 0, 192, 156);
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 156, 192, 40);
    Panel1->SetAlign(alBottom);
    Panel1->SetBevelOuter(bvNone);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton1", kWaiting, 46, 6, 100, 28);
    CppWebBrowser1->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser1DocumentComplete(s, url);
    };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
}

void TFormqr::CppWebBrowser1DocumentComplete(TObject*, const std::string&) {
    SpeedButton1->SetCaption("确定");
    SpeedButton1->SetEnabled(true);
}

void TFormqr::SpeedButton1Click(TObject*) {
    const std::string file = Form1->AppDir + "qr.bmp";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::optional<std::string> failure;
    if (!QrPicture(*this).save(&buffer, "BMP"))
        failure = "the picture could not be encoded";
    else
        failure =
            qlk::os::ReplaceFileContents(file, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (failure) {
        qlk::os::Log("qr.bmp not saved: " + *failure);
        ShowMessage("二维码图片未能保存，请检查程序文件夹是否可以写入！");
        return;
    }
    Hide();
}

void TForm1::SpeedButton19Click(TObject*) {
    TFormqr& window = *Formqr;
    window.SpeedButton1->SetCaption(kWaiting);
    window.SpeedButton1->SetEnabled(false);
    // The address is encoded so that "&" or "#" in it stays part of the text.
    window.CppWebBrowser1->Navigate(Deploy().Address("service", "qrcode") +
                                    "api.php?w=120&text=" + qlk::shops::PercentEncode(Edit7->Text()));
    window.Show();
}
