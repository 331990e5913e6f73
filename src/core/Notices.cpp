#include "core/Notices.h"

#include "core/MakerServer.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit17.h"
#include "core/Unit3.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

namespace {

// The mark is a dot at (29, 2); the same-sized area at (1, 2) is plain background.
const TRect kMark = Rect(29, 2, 35, 8);
const TRect kPlain = Rect(1, 2, 7, 8);

}  // namespace

void DrawNoticeBell(TImage& bell) {
    TCanvas* canvas = bell.Canvas();
    const int w = bell.Width(), h = bell.Height();
    canvas->Brush()->Color = clWhite;
    canvas->FillRect(Rect(0, 0, w, h));
    canvas->Font()->SetColor(clGray);
    canvas->TextOut((w - canvas->TextWidth("通知")) / 2, (h - canvas->TextHeight("通知")) / 2, "通知");
    canvas->Brush()->Color = clRed;
    canvas->FillRect(kMark);
}

void ClearNoticeMark(TImage& bell) {
    TCanvas* canvas = bell.Canvas();
    canvas->CopyRect(kMark, canvas, kPlain);
}

std::string FeedbackAddress() { return Deploy().WebSite() + "notebsv.php"; }

}  // namespace qlk::core

void TForm1::SpeedButton56Click(TObject*) {
    Form17->CloseState = 1;
    Form17->SpeedButton1->Glyph()->Assign(Form17->Image2->Picture()->Graphic());
    qlk::core::WriteLastNotice(AppDir, Form3->LatestVersion);
    const std::string page =
        Form3->LatestVersion == Form3->OwnVersion ? "notice.html" : "notice.jsp?id=" + Form3->OwnVersion;
    Form17->CppWebBrowser1->Navigate(Label65->Caption() + page);
    Form17->Show();
}

void TForm1::SpeedButton36Click(TObject*) {
    Label37->SetLeft(Memo1->Left() + (Memo1->Width() - Label37->Width()) / 2);
    Panel38->Show();
}

void TForm1::Label39DblClick(TObject*) {
    if (Label37->Visible()) {
        Label37->Hide();
        return;
    }
    Label37->Font()->SetColor(clBlack);
    Label37->Show();
}

void TForm1::SpeedButton42Click(TObject*) {
    if (Memo1->Text().empty()) {
        ShowMessage("这里空空如也，请输入内容!");
        return;
    }
    if (Edit18->Text().empty()) {
        ShowMessage("请输入旺旺、QQ、手机号或电子邮箱!");
        return;
    }
    Form3->ShowBusy("正在提交...");
    const std::string text = StringReplace(Memo1->Text(), "\r\n", "");
    // Free text cannot add fields of its own to the form body.
    const std::string body =
        "val=5&username=" + qlk::core::FreeTextValue(Edit18->Text()) + "&textarea=" + qlk::core::FreeTextValue(text);
    try {
        qlk::core::MakerServerPost(*IdHTTP1, qlk::core::FeedbackAddress(), body);
    } catch (const std::exception& e) {
        // Nothing was sent: the memo keeps the text for another try.
        qlk::os::LogSwallowed("feedback not posted", e);
        Form3->Hide();
        ShowMessage("网络连接失败！");
        return;
    }
    Form3->ShowResult("已提交！");
}
