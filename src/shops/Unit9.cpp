#include "shops/Unit9.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "core/Unit30.h"
#include "platform/net/Deploy.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"
#include "shops/GrantPages.h"
#include "shops/Unit6.h"

TForm9* Form9 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

constexpr TColor kBarColor = 15856113;
constexpr TColor kCloseHoverColor = clRed;

// What the user typed into the address box as an address the browser can load.
std::string TypedAddress(std::string text) {
    text = Trim(text);
    if (text.empty() || Contains(text, "://") || text.rfind("about:", 0) == 0 || text.front() == '/') return text;
    return "http://" + text;
}

}  // namespace

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    SetName("Form9");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(kBarColor);
    qlk::core::SetDesignSize(this, 884, 592);

    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 884, 27);
    Panel1->SetAlign(alTop);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(kBarColor);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "×", 841, 0, 43, 27);
    SpeedButton4->SetFlat(true);
    SpeedButton4->SetHint("关闭");
    SpeedButton4->SetShowHint(true);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton3", "刷新", 741, 2, 60, 23);
    SpeedButton3->SetFlat(true);
    Label3 = PlaceCaptioned<TLabel>(this, Panel1, "Label3", "打印预览为脱敏信息，实际打印为明文", 440, 6, 240, 16);
    Label3->Font()->SetColor(clRed);
    Label3->Font()->SetName("宋体");
    Label3->Font()->SetSize(9);
    SpeedButton5 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton5", 0, 0, 43, 27);
    SpeedButton5->Font()->SetColor(kCloseHoverColor);
    SpeedButton6 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton6", 0, 0, 43, 27);

    Panel3 = Place<TPanel>(this, this, "Panel3", 0, 27, 884, 30);
    Panel3->SetAlign(alTop);
    Panel3->SetBevelOuter(bvNone);
    Panel3->SetColor(kBarColor);
    Panel4 = Place<TPanel>(this, Panel3, "Panel4", 0, 0, 141, 30);
    Panel4->SetAlign(alLeft);
    Panel4->SetBevelOuter(bvNone);
    SpeedButton8 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton8", "← 后退", 4, 2, 64, 26);
    SpeedButton8->SetFlat(true);
    SpeedButton9 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton9", "前进 →", 72, 2, 64, 26);
    SpeedButton9->SetFlat(true);
    Edit1 = Place<TEdit>(this, Panel3, "Edit1", 145, 3, 640, 24);
    Image2 = Place<TImage>(this, Panel3, "Image2", 790, 3, 40, 24);
    Image2->SetCursor(crHandPoint);
    TCanvas* go = Image2->Canvas();
    go->Brush()->Color = kBarColor;
    go->FillRect({0, 0, Image2->Width(), Image2->Height()});
    go->TextOut(s(6), s(4), "转到");

    ScrollBox1 = Place<TScrollBox>(this, this, "ScrollBox1", 0, 57, 0, 535);
    ScrollBox1->SetAlign(alLeft);
    CppWebBrowser2 = Place<TCppWebBrowser>(this, this, "CppWebBrowser2", 0, 57, 884, 535);
    CppWebBrowser2->SetVisible(false);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 0, 57, 884, 535);
    CppWebBrowser1->SetAlign(alClient);

    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", " 帮 助", 880, 48, 89, 33);
    SpeedButton2->SetFlat(true);
    Panel2 = PlaceHidden<TPanel>(this, this, "Panel2", 556, 88, 397, 345);
    Memo1 = Place<TMemo>(this, Panel2, "Memo1", 8, 8, 381, 240);
    Memo1->SetReadOnly(true);
    Label1 = PlaceCaptioned<TLabel>(this, Panel2, "Label1", "阿里打印组件下载地址：", 8, 258, 200, 18);
    Label2 = PlaceCaptioned<TLabel>(this, Panel2, "Label2", Deploy().Value("downloads", "cainiao_print_setup"), 8, 280,
                                    381, 18);
    Label2->Font()->SetColor(clBlue);
    Label2->Font()->SetStyle(fsUnderline);
    Label2->SetCursor(crHandPoint);
    Button1 = Place<TButton>(this, Panel2, "Button1", 309, 309, 80, 28);
    Button1->SetCaption("关闭");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton4->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        SpeedButton4MouseMove(s, sh, x, y);
    };
    for (TPanel* bar : {Panel1, Panel3}) {
        bar->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { Panel1MouseMove(s, sh, x, y); };
        bar->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            Panel1MouseDown(s, b, sh, x, y);
        };
        bar->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            Panel1MouseUp(s, b, sh, x, y);
        };
    }
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Label2->OnClick = [this](TObject* s) { Label2Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    Image2->OnClick = [this](TObject* s) { Image2Click(s); };
    Edit1->OnKeyDown = [this](TObject* s, WORD& key, TShiftState sh) { Edit1KeyDown(s, key, sh); };
    CppWebBrowser1->OnNewWindow2 = [this](TObject* s, TCppWebBrowser*& target, bool& cancel) {
        CppWebBrowser1NewWindow2(s, target, cancel);
    };
    CppWebBrowser2->OnBeforeNavigate2 = [this](TObject* s, const std::string& url, bool& cancel) {
        CppWebBrowser2BeforeNavigate2(s, url, cancel);
    };
    CppWebBrowser1->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser1DocumentComplete(s, url);
    };
}

void TForm9::OpenPage(const std::string& address) {
    CppWebBrowser1->Navigate(address);
    CppWebBrowser1->SetAlign(alClient);
    Show();
}

void TForm9::FormCreate(TObject*) {
    WorkArea = {Screen->WorkAreaLeft(), Screen->WorkAreaTop(), Screen->WorkAreaLeft() + Screen->WorkAreaWidth(),
                Screen->WorkAreaTop() + Screen->WorkAreaHeight()};
    ShowMode = 9;
    Form1->UserAti = "00000000";
    // The browser shows a blank page until its first opener; starting the page engine here would
    // cost every run a browser process for a window that may never open.
}

void TForm9::PlaceNote() { Label3->SetLeft(SpeedButton3->Left() - Label3->Width() - SpeedButton3->Width()); }

void TForm9::FormShow(TObject*) {
    PlaceNote();
    if (ShowMode == 1) {
        SpeedButton3->Show();
        Label3->SetVisible(Form1->ProviderMode <= 3);
    } else {
        SpeedButton3->Hide();
        Label3->Hide();
    }
    SetBounds(WorkArea.Left, WorkArea.Top, WorkArea.Width(), ShowMode == 1 ? Screen->Height() : WorkArea.Height());
}

void TForm9::FormResize(TObject*) {
    SpeedButton4->SetLeft(Width() - s(43));
    SpeedButton3->SetLeft(SpeedButton4->Left() - s(100));
    PlaceNote();
}

void TForm9::SpeedButton4Click(TObject*) {
    ShowMode = 0;
    CppWebBrowser1->Navigate("about:blank");
    Close();
}

void TForm9::SpeedButton4MouseMove(TObject*, TShiftState, int, int) {
    if (CloseHover != 0) return;
    SpeedButton4->Font()->SetColor(SpeedButton5->Font()->Color());
    CloseHover = 1;
}

void TForm9::Panel1MouseMove(TObject*, TShiftState, int, int) {
    if (CloseHover == 1) {
        SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());
        CloseHover = 0;
    }
    SetWidth(Screen->Width());
    SetHeight(Screen->Height());
}

void TForm9::Panel1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    ReleaseCapture();
    StartSystemMove();
}

void TForm9::Panel1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm9::SpeedButton3Click(TObject*) {
    Form1->N15Click(nullptr);
    SpeedButton4->Click();
    if (Form1->SpeedButton8) Form1->SpeedButton8->Click();
}

void TForm9::SpeedButton2Click(TObject*) {
    if (Screen->Width() < s(1440)) Panel2->SetLeft(Screen->Width() - s(353));
    Panel2->Show();
    Panel2->BringToFront();
}

void TForm9::Button1Click(TObject*) { Panel2->Hide(); }

void TForm9::Label2Click(TObject*) { qlk::os::OpenDocument(Deploy().Address("downloads", "cainiao_print_setup")); }

void TForm9::SpeedButton8Click(TObject*) { CppWebBrowser1->GoBack(); }

void TForm9::SpeedButton9Click(TObject*) { CppWebBrowser1->GoForward(); }

void TForm9::Image2Click(TObject*) { CppWebBrowser1->Navigate(TypedAddress(Edit1->Text())); }

void TForm9::Edit1KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) CppWebBrowser1->Navigate(TypedAddress(Edit1->Text()));
}

void TForm9::CppWebBrowser1NewWindow2(TObject*, TCppWebBrowser*& target, bool&) { target = CppWebBrowser2; }

// The pop-up's page replaces the visible one.
void TForm9::CppWebBrowser2BeforeNavigate2(TObject*, const std::string& url, bool& cancel) {
    cancel = true;
    CppWebBrowser1->Navigate(url);
}

void TForm9::CppWebBrowser1DocumentComplete(TObject*, const std::string& url) {
    PageAddress = url;
    // The item the authorisation window was last used with.
    if (Form6->RadioGroup2->ItemIndex() == 0) {
        // Only the maker's own redirect page may put a code into the box.
        if (qlk::shops::LiesBelow(url, Form1->Label80->Caption()) && Contains(url, "?code")) TakeTaobaoCode();
        return;
    }
    FollowCainiaoPage(url);
}

void TForm9::TakeTaobaoCode() {
    Form6->Edit2->SetText(qlk::shops::CodeTextOfRedirectPage(CppWebBrowser1->DocumentHtml()));
    CppWebBrowser1->Navigate("about:blank");
    CppWebBrowser2->Navigate("about:blank");
    Close();
    if (Form6->RadioGroup3->Visible()) {
        if (Application->MessageBox("已获取授权，如果还没有申请电子面单请进入下一步，是否申请？", "提示", MB_YESNO) ==
            IDYES)
            Form6->SpeedButton8->Click();
    } else {
        ShowMessage("已成功获取授权,请点确定按钮检测确认！");
    }
}

void TForm9::FollowCainiaoPage(const std::string& url) {
    using namespace qlk::shops;
    const GrantHosts hosts = GrantHosts::FromDeploy();
    const std::string makerRoot = Form1->Label80->Caption();
    if (!Contains(url, "passport") && (Contains(url, "egisterSuccess") || LiesBelow(url, hosts.cainiaoRegistered))) {
        CppWebBrowser1->Navigate("about:blank");
        CppWebBrowser1->Navigate(CainiaoLoginAfterRegistration(hosts, makerRoot));
        return;
    }
    if (Contains(url, "error") && LiesBelow(url, hosts.cainiaoLcp)) {
        Form30->SetCaption("正在处理，请稍等...");
        Form30->SetHeight(150);
        Form30->Show();
        CppWebBrowser1->Navigate(CainiaoLcpGrantPage(hosts, makerRoot));
        return;
    }
    // The access code comes only from the maker's own return page.
    if (!Contains(url, "accessCode") || !LiesBelow(url, makerRoot)) return;
    if (Contains(url, "cocode.jspext")) {
        CppWebBrowser1->Navigate(
            StringReplace(url, "cocode.jspext=121?accessCode", "cocode.jsp?ext=121&accessCode", ReplaceFlags::First));
        return;
    }
    Form6->Edit2->SetText(AccessCodeOfCocodePage(CppWebBrowser1->DocumentHtml()));
    Form30->Hide();
    if (Form6->Edit2->Text().size() < 30) {
        Form6->Edit2->SetText("");
        ShowMessage("accessCode已失效，请重新授权！");
        return;
    }
    Close();
    if (Application->MessageBox(
            "已成功获取授权码，如果还没有向快递公司申请电子面单或增加新网点请进入下一步，是否申请？", "提示",
            MB_YESNO) == IDYES)
        Form6->SpeedButton8->Click();
}
