#include "shops/Unit6.h"

#include <initializer_list>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "core/Unit33.h"
#include "platform/os/Files.h"
#include "platform/text/SysUtils.h"
#include "platform/web/WebBrowser.h"
#include "shops/GrantPages.h"
#include "shops/PageLaunch.h"
#include "shops/Unit9.h"
#include "shops/domain/ShopTable.h"

TForm6* Form6 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

constexpr TColor kCaptionBarColor = 0xB07820;  // RGB(32, 120, 176)

const char* const kHelpText =
    "一、接口说明\r\n"
    "1、淘宝天猫接口：淘宝、天猫店铺授权后可下载订单，并使用淘宝（菜鸟）电子面单。\r\n"
    "2、非淘菜鸟接口：没有淘宝店铺的商家使用菜鸟电子面单，线下录入或导入的订单也可使用。\r\n"
    "3、拼多多店铺接口：拼多多店铺授权后可下载订单，并使用拼多多电子面单。\r\n"
    "4、拼多多线下接口：没有店铺也可使用拼多多电子面单打印线下订单。\r\n"
    "\r\n"
    "二、获取授权码\r\n"
    "点击获取授权按钮，在打开的网页中登录并同意授权，页面显示的授权码会自动填入或可复制后"
    "粘贴到授权码框中，再点确定。\r\n"
    "默认浏览器登录授权：在默认浏览器中授权完成后直接点确定，软件自动取回授权码。\r\n"
    "其它浏览器登录授权：复制右侧网址到其它浏览器中打开，授权后把授权码粘贴到授权码框中。\r\n"
    "\r\n"
    "三、开通电子面单\r\n"
    "授权后选择快递，点在线申请电子面单，向快递网点提交申请；部分快递审核通过后即可使用，"
    "免审快递可直接使用电子面单。";

const char* const kCopied = "链接已复制，如果左侧按钮无法打开请将此网址粘贴到一个有极速模式的常用浏览器中手动打开！";
const char* const kOpenFirst = "请先点击左侧按钮，如果左侧按钮无法打开再复制此网址，否则无需复制！";

// The current row of the shop table, or nothing when the table is not open.
TDataSet* ShopRow() {
    TDataSet* table = Form1 ? Form1->ADOTable1 : nullptr;
    return table && table->Active() && !table->IsEmpty() ? table : nullptr;
}

int ShopNumber(const char* column) {
    TDataSet* row = ShopRow();
    return row ? row->FieldByName(column)->AsInteger() : 0;
}

// Geometry of main-window controls that may not be built yet.
int LeftOf(const TControl* c) { return c ? c->Left() : 0; }
int TopOf(const TControl* c) { return c ? c->Top() : 0; }
int WidthOf(const TControl* c) { return c ? c->Width() : 0; }
int HeightOf(const TControl* c) { return c ? c->Height() : 0; }

}  // namespace

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    SetName("Form6");
    SetCaption("应用授权");
    SetBorderStyle(bsNone);
    SetPosition(poDesktopCenter);
    qlk::core::SetDesignSize(this, 1013, 655);

    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 1013, 29);
    Panel2->SetAlign(alTop);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetColor(kCaptionBarColor);
    Label1 = PlaceCaptioned<TLabel>(this, Panel2, "Label1", "应用授权", 13, 7, 80, 16);
    Label1->Font()->SetColor(clNavy);
    Label1->Font()->SetStyle(fsBold);
    Label2 = PlaceCaptioned<TLabel>(this, Panel2, "Label2", "应用授权", 12, 6, 80, 16);
    Label2->Font()->SetColor(clWhite);
    Label2->Font()->SetStyle(fsBold);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton5", "×", 980, 0, 33, 29);
    SpeedButton5->SetFlat(true);
    SpeedButton5->SetHint("关闭");
    SpeedButton5->SetShowHint(true);

    RadioGroup2 = PlaceHidden<TRadioGroup>(this, this, "RadioGroup2", 10, 31, 480, 42);
    RadioGroup2->Items()->Assign(
        std::vector<std::string>{"淘宝天猫接口", "非淘菜鸟接口", "拼多多店铺接口", "拼多多线下接口"});
    RadioGroup2->SetColumns(4);
    RadioGroup2->SetItemIndex(0);
    RadioGroup1 = PlaceHidden<TRadioGroup>(this, this, "RadioGroup1", 500, 31, 260, 42);
    RadioGroup1->Items()->Assign(std::vector<std::string>{"自带浏览器", "默认浏览器"});
    RadioGroup1->SetColumns(2);
    RadioGroup1->SetItemIndex(1);
    SpeedButton9 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton9", "帮助", 930, 38, 70, 28);

    Panel5 = Place<TPanel>(this, this, "Panel5", 0, 75, 1013, 580);
    Panel5->SetAlign(alBottom);
    Panel5->SetBevelOuter(bvNone);
    Label63 = PlaceHidden<TLabel>(this, Panel5, "Label63", 12, 2, 600, 16);
    Label63->SetCaption("如有淘宝店铺，线下录入或导入订单也可使用淘宝电子面单接口");
    Label63->Font()->SetColor(clRed);
    Panel7 = Place<TPanel>(this, Panel5, "Panel7", 0, 20, 1013, 430);
    Panel7->SetBevelOuter(bvNone);
    BuildSenderPanel();

    Panel11 = Place<TPanel>(this, Panel7, "Panel11", 10, 99, 993, 320);
    Panel11->SetBevelOuter(bvNone);
    Panel11->SetColor(clBtnFace);  // covers the sender panel beneath
    Panel13 = Place<TPanel>(this, Panel11, "Panel13", 10, 10, 139, 36);
    Panel13->SetBevelOuter(bvNone);
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, Panel13, "SpeedButton7", "获取接口授权", 0, 0, 110, 36);
    SpeedButton7->Font()->SetSize(8);
    SpeedButton13 = PlaceCaptioned<TSpeedButton>(this, Panel13, "SpeedButton13", "复制", 111, 4, 28, 28);
    SpeedButton13->Font()->SetSize(8);
    SpeedButton13->SetHint("复制链接地址");
    SpeedButton13->SetShowHint(true);
    Panel14 = PlaceHidden<TPanel>(this, Panel11, "Panel14", 10, 56, 139, 36);
    Panel14->SetBevelOuter(bvNone);
    SpeedButton8 = PlaceCaptioned<TSpeedButton>(this, Panel14, "SpeedButton8", "在线申请电子面单", 0, 0, 110, 36);
    SpeedButton8->Font()->SetSize(8);
    SpeedButton11 = PlaceCaptioned<TSpeedButton>(this, Panel14, "SpeedButton11", "复制", 111, 4, 28, 28);
    SpeedButton11->Font()->SetSize(8);
    SpeedButton11->SetHint("复制链接地址");
    SpeedButton11->SetShowHint(true);
    RadioGroup5 = Place<TRadioGroup>(this, Panel11, "RadioGroup5", 160, 4, 330, 44);
    RadioGroup5->Items()->Assign(std::vector<std::string>{"默认浏览器登录授权", "其它浏览器登录授权"});
    RadioGroup5->SetColumns(2);
    RadioGroup5->SetItemIndex(0);
    Panel25 = PlaceHidden<TPanel>(this, Panel11, "Panel25", 491, 4, 470, 44);
    Panel25->SetBevelOuter(bvNone);
    Edit12 = Place<TEdit>(this, Panel25, "Edit12", 4, 10, 390, 24);
    Edit12->SetReadOnly(true);
    SpeedButton16 = PlaceCaptioned<TSpeedButton>(this, Panel25, "SpeedButton16", "复制", 400, 8, 60, 28);
    Label48 = PlaceHidden<TLabel>(this, Panel11, "Label48", 10, 104, 970, 40);
    Label48->SetAutoSize(false);
    Label48->SetWordWrap(true);
    Label48->Font()->SetColor(clRed);

    // The white label lies one pixel below the grey one, which it shadows.
    Label4 = PlaceCaptioned<TLabel>(this, Panel5, "Label4", "授权码：", 21, 473, 64, 16);
    Label4->Font()->SetColor(clWhite);
    Label3 = PlaceCaptioned<TLabel>(this, Panel5, "Label3", "授权码：", 20, 472, 64, 16);
    Label3->Font()->SetColor(clGray);
    Edit2 = Place<TEdit>(this, Panel5, "Edit2", 90, 466, 640, 28);
    Panel3 = Place<TPanel>(this, Panel5, "Panel3", 740, 466, 70, 28);
    Panel3->SetBevelOuter(bvNone);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, Panel3, "SpeedButton2", "粘贴", 0, 0, 70, 28);
    Panel4 = Place<TPanel>(this, Panel5, "Panel4", 820, 462, 120, 36);
    Panel4->SetBevelOuter(bvNone);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton4", "确定", 0, 0, 120, 36);
    Button2 = PlaceHidden<TButton>(this, Panel5, "Button2", 0, 540, 60, 25);
    Button2->SetCaption("拼多多");
    Button3 = PlaceHidden<TButton>(this, Panel5, "Button3", 64, 540, 60, 25);
    Button3->SetCaption("淘宝");
    Button4 = PlaceHidden<TButton>(this, Panel5, "Button4", 128, 540, 60, 25);
    Button4->SetCaption("菜鸟");
    Button6 = PlaceHidden<TButton>(this, Panel5, "Button6", 192, 540, 60, 25);
    Button6->SetCaption("拼多多");
    Edit1 = PlaceHidden<TEdit>(this, Panel5, "Edit1", 256, 540, 60, 25);

    Panel6 = PlaceHidden<TPanel>(this, this, "Panel6", 251, 89, 520, 380);
    Memo1 = Place<TMemo>(this, Panel6, "Memo1", 10, 10, 500, 270);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(ssVertical);
    Memo1->SetText(kHelpText);
    Label58 =
        PlaceCaptioned<TLabel>(this, Panel6, "Label58", "1、点击查看获取非淘菜鸟接口授权演示教程", 10, 290, 400, 18);
    Label57 = PlaceCaptioned<TLabel>(this, Panel6, "Label57", "2、点击查看淘宝天猫接口演示教程", 10, 316, 400, 18);
    for (TLabel* link : {Label58, Label57}) {
        link->Font()->SetColor(clBlue);
        link->Font()->SetStyle(fsUnderline);
        link->SetCursor(crHandPoint);
    }
    Button1 = Place<TButton>(this, Panel6, "Button1", 430, 340, 80, 28);
    Button1->SetCaption("关闭");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    RadioGroup2->OnClick = [this](TObject* s) { RadioGroup2Click(s); };
    RadioGroup2->OnEnter = [this](TObject* s) { RadioGroup2Enter(s); };
    RadioGroup5->OnClick = [this](TObject* s) { RadioGroup5Click(s); };
    RadioGroup1->OnClick = [this](TObject* s) { RadioGroup1Click(s); };
    Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
    SpeedButton13->OnClick = [this](TObject* s) { SpeedButton13Click(s); };
    SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };
    SpeedButton16->OnClick = [this](TObject* s) { SpeedButton16Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Label58->OnClick = [this](TObject* s) { Label58Click(s); };
    Label57->OnClick = [this](TObject* s) { Label57Click(s); };
    Panel2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseDown(s, b, sh, x, y);
    };
    Panel2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseUp(s, b, sh, x, y);
    };
    Panel2->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { Panel2MouseMove(s, sh, x, y); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    Button6->OnClick = [this](TObject* s) { Button6Click(s); };
}

std::string TForm6::ShopField(const char* column) {
    TDataSet* row = ShopRow();
    return row ? row->FieldByName(column)->AsString() : std::string();
}

std::string TForm6::MakerRoot() { return Form1->Label80->Caption(); }

bool TForm6::ShopHoldsCainiaoCode() { return ShopField("type") == "OTHERS" && !ShopField("sesst").empty(); }

std::string& TForm6::SavedCodeSlot() {
    const int item = RadioGroup2->ItemIndex();
    return SavedCodeText[item <= 0 ? 0 : item == 1 ? 1 : 2];
}

void TForm6::ShowCodeBox(bool shown) {
    for (TControl* c : std::initializer_list<TControl*>{Label3, Label4, Edit2, Panel3}) c->SetVisible(shown);
}

void TForm6::FormCreate(TObject*) {
    Panel11->SetBounds(s(10), s(99), Panel11->Width(), Panel11->Height());
    if (ShopRow()) {
        ComboBox1->SetText(ShopField("prov"));
        ComboBox2->SetText(ShopField("city"));
        ComboBox3->SetText(ShopField("area"));
        Edit10->SetText(ShopField("town"));
        Edit3->SetText(ShopField("address"));
        Edit4->SetText(ShopField("姓名"));
        Edit6->SetText(ShopField("固话"));
        Edit5->SetText(ShopField("手机"));
    }
    const std::string type = ShopField("type");
    if (ShopNumber("ver") == 1 || ((type == "TB" || type == "TM") && ShopField("sesst").empty())) {
        RadioGroup2->Hide();
        SpeedButton9->Hide();
    }
}

void TForm6::FormShow(TObject*) {
    RadioGroup3->SetItemIndex(-1);
    RadioGroup4->SetItemIndex(-1);
    if (ShopField("sess").empty() && ShopField("sesst").empty()) {
        RadioGroup3->Show();
        RadioGroup4->Show();
    }
    if (RadioGroup2->ItemIndex() != 0) {
        ShowCodeBox(true);
        RadioGroup5->Hide();
    } else {
        ShowCodeBox(false);
        if (Panel13->Visible()) {
            RadioGroup5->Show();
            if (RadioGroup5->ItemIndex() == 1) ShowCodeBox(true);
        } else {
            RadioGroup5->Hide();
            Panel25->Hide();
        }
    }
    Edit2->SetText("");

    OtherBrowserPath = qlk::shops::FindOtherBrowser();
    // The embedded browser stands in for a modern system browser; a program running under
    // another name is treated as an old installation, as before.
    const bool modern = qlk::shops::EmbeddedBrowserUsable();
    const bool ownProgram = ExtractFileName(qlk::os::ProgramFile()).find("qlkdesk") != std::string::npos;
    Panel13->SetWidth(s(139));
    Panel14->SetWidth(s(139));
    if (!modern || !ownProgram) {
        RadioGroup1->Show();
        if (RadioGroup2->ItemIndex() == 0 || RadioGroup2->ItemIndex() == 1) {
            RadioGroup1->SetItemIndex(1);
            RadioGroup1->SetFocus();
        }
        Panel5->Show();
    }
    RadioGroup2->SetItemIndex(0);
    Label63->Show();
}

void TForm6::RadioGroup2Click(TObject*) {
    const int item = RadioGroup2->ItemIndex();
    if (item == 1 || item == 3) {
        if ((ShopNumber("ver") > 0 && ShopField("用户名") == "admin") ||
            qlk::shops::AnyOnlineShop(*Form1->ADOConnection2)) {
            ShowMessage("请使用线上店铺接口！");
            RadioGroup2->SetItemIndex(0);
            if (Visible()) RadioGroup2->SetFocus();
            return;
        }
    }
    ShowCodeBox(item != 0);
    RadioGroup5->SetVisible(item == 0);
    // The Pinduoduo grant addresses are not for copying; the Taobao and Cainiao ones are again.
    SpeedButton13->SetVisible(item <= 1);
    for (TControl* c : std::initializer_list<TControl*>{Label52, Label53, Label55, Edit7, Edit8}) c->Hide();

    switch (item) {
    case 0:
        SpeedButton7->SetCaption("获取接口授权");
        Edit2->SetText(SavedCodeText[0]);
        Label48->Hide();
        Panel11->Show();
        // The window has no browser of its own: the page it would blank is never shown.
        if (RadioGroup1->ItemIndex() == 1) Panel5->Show();
        break;
    case 1:
        SpeedButton7->SetCaption("获取非淘菜鸟授权码");
        Edit2->SetText(SavedCodeText[1]);
        Label48->SetCaption("首次使用请根据提示选是先注册，然后关闭浏览器再次获取。获取授权码后粘贴到下面文字框点确定");
        Label48->Show();
        Panel11->Show();
        Panel7->Show();
        break;
    case 2:
    case 3:
        SpeedButton7->SetCaption(item == 2 ? "获取拼多多授权码" : "获取电子面单授权码");
        Edit2->SetText(SavedCodeText[2]);
        if (item == 2) {
            Label48->Hide();
        } else {
            Label48->SetCaption("线下电子面单，无需淘宝、拼多多店铺");
            Label48->Show();
        }
        Panel11->Show();
        Panel7->Show();
        break;
    default: break;
    }
}

void TForm6::RadioGroup2Enter(TObject* sender) {
    RadioGroup2Click(sender);
    RadioGroup4->SetItemIndex(-1);
    RadioGroup3->SetItemIndex(-1);
}

void TForm6::RadioGroup5Click(TObject*) {
    if (RadioGroup5->ItemIndex() == 1) {
        Edit12->SetText(qlk::shops::GrantHosts::FromDeploy().taobaoEntry);
        Panel25->SetBounds(RadioGroup5->Left() + RadioGroup5->Width() + 1, RadioGroup5->Top(), Panel25->Width(),
                           Panel25->Height());
        Panel25->Show();
        ShowCodeBox(true);
    } else {
        Panel25->Hide();
        ShowCodeBox(false);
    }
}

void TForm6::RadioGroup1Click(TObject*) {
    Panel13->SetWidth(s(139));
    Panel14->SetWidth(s(139));
    if (RadioGroup1->ItemIndex() == 1 || RadioGroup2->ItemIndex() != 0) Panel5->Show();
}

void TForm6::Edit2Change(TObject*) { SavedCodeSlot() = Edit2->Text(); }

void TForm6::SpeedButton2Click(TObject*) {
    Edit2->SetText("");
    Edit2->PasteFromClipboard();
}

void TForm6::CopyAddress(const std::string& address) {
    Edit1->SetText(address);
    Edit1->SelectAll();
    Edit1->CopyToClipboard();
    ShowMessage(kCopied);
}

void TForm6::SpeedButton13Click(TObject*) {
    if (GrantPageOpened == 0) {
        ShowMessage(kOpenFirst);
        return;
    }
    const auto hosts = qlk::shops::GrantHosts::FromDeploy();
    CopyAddress(RadioGroup2->ItemIndex() == 0 ? qlk::shops::TaobaoGrantAddress(hosts, MakerRoot())
                                              : qlk::shops::CainiaoGrantAddress(hosts, MakerRoot()));
}

void TForm6::SpeedButton11Click(TObject*) {
    if (ActivationPageOpened == 0) {
        ShowMessage(kOpenFirst);
        return;
    }
    const auto hosts = qlk::shops::GrantHosts::FromDeploy();
    if (RadioGroup2->ItemIndex() == 0) {
        CopyAddress(qlk::shops::TaobaoActivationPage(hosts));
        return;
    }
    if (!ShopHoldsCainiaoCode() && Edit2->Text().size() <= 80) {
        ShowMessage("请先获取授权！");
        return;
    }
    CopyAddress(qlk::shops::CainiaoActivationCopied(hosts));
}

void TForm6::SpeedButton16Click(TObject*) {
    Edit12->SelectAll();
    Edit12->CopyToClipboard();
}

void TForm6::SpeedButton5Click(TObject*) {
    if (!Edit2->Text().empty() && Application->MessageBox("授权码已获取，是否授权？", "提示", MB_YESNO) == IDYES)
        SpeedButton4->Click();
    Close();
}

void TForm6::SpeedButton9Click(TObject*) {
    Panel6->SetBounds(s(251), s(89), Panel6->Width(), Panel6->Height());
    Panel6->Show();
    Panel6->BringToFront();
}

void TForm6::Button1Click(TObject*) { Panel6->Hide(); }

void TForm6::Label58Click(TObject*) { Form9->OpenPage(qlk::web::HelpPageAddress("demo5.html")); }

void TForm6::Label57Click(TObject*) { Form9->OpenPage(qlk::web::HelpPageAddress("demo.html")); }

void TForm6::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    ReleaseCapture();
    StartSystemMove();
}

void TForm6::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm6::Panel2MouseMove(TObject*, TShiftState, int, int) {}

void TForm6::FormCloseQuery(TObject*, bool& canClose) {
    canClose = true;
    if (Form1->FirstRun != 1) return;
    Form1->FirstRun = 0;
    const int p = Screen->PixelsPerInch();
    const int balloonWidth = Form33->Width();
    const int frame = (Form1->Height() - Form1->ClientHeight()) / 2;
    const TSpeedButton* download = Form1->SpeedButton10;
    if (download && download->Visible()) {
        Form33->Label1->SetCaption("如果是淘宝等平台订单可点此按钮下载或刷新");
        Form33->SetLeft(LeftOf(download) + WidthOf(download) / 2 + 10 * p / 96 - balloonWidth / 2);
        Form33->SetTop(frame + 2 * p / 96 + HeightOf(Form1->Panel3) + TopOf(download) + HeightOf(download));
    } else {
        ++Form33->TourStep;
        Form33->Label1->SetCaption("线下自主订单在此录入或导入");
        Form33->SetLeft(LeftOf(Form1->Panel52) + WidthOf(Form1->SpeedButton58) - balloonWidth / 2);
        Form33->SetTop(frame + 8 * p / 96 + HeightOf(Form1->Panel3) + TopOf(Form1->Panel10) +
                       HeightOf(Form1->SpeedButton58));
    }
    Form33->Show();
}
