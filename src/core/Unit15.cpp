/*
 * Runs the login dialog: it lists the accounts, checks the chosen one's password and records who
 * logged in. The constructor builds the controls, FormShow picks the last account and Prefill
 * fills the password box, and SpeedButton1Click decides the login and passes to AfterLogin.
 * Accounts are read through Form16's query, whose filter and current row these methods share, so
 * locating or filtering must come before reading a field. A failed password brings up the captcha,
 * which password recovery also needs. The dialog can close only after LoginState becomes 2 or the
 * program is ending.
 */
#include "core/Unit15.h"

#include "core/FormBuild.h"
#include "core/MakerServer.h"
#include "core/Notices.h"
#include "core/Settings.h"
#include "core/domain/StartShop.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "core/Unit17.h"
#include "core/Unit3.h"
#include "core/Users.h"
#include "core/WindowLinks.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/text/PasswordHash.h"

TForm15* Form15 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// Counted per calendar day by CountRecovery: the fifth request still passes, the sixth is refused.
constexpr int kRecoveriesPerDay = 5;

// A shared query, not a copy: a filter or Locate made through it stays in force for the next
// caller.
TADOQuery& Users() { return *Form16->ADOQuery1; }

// A text the user cannot type by chance: it marks the password box as holding a remembered login.
std::string RememberToken() {
    // Leaves out l, o, I, O, 0 and 1, which look alike; 56 characters remain.
    static const char letters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string token;
    // sizeof also counts the closing null, so one is taken off to keep it out of the token.
    for (int i = 0; i < 12; ++i) token += letters[qlk::secure::SecureRandomBelow(sizeof letters - 1)];
    return token;
}

// Four digits, as the last four characters of 10000 + a random number below 10000.
std::string FourDigits() { return std::to_string(10000 + qlk::secure::SecureRandomBelow(10000)).substr(1); }

// Writes a settings key; a file that cannot be written is reported by the settings layer.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    try {
        TIniFile(qlk::core::SettingsFile(Form1->AppDir)).WriteString(section, key, value);
    } catch (const EIniFileError& e) {
        // The failure is only logged, so a login goes on even when the setting is not saved.
        qlk::os::LogSwallowed("login setting not written", e);
    }
}

}  // namespace

TForm15::TForm15(TComponent* owner) : TForm(owner) {
    SetName("Form15");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poDesktopCenter);
    SetColor(clWhite);
    qlk::core::SetDesignSize(this, 401, 233);
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 401, 32);
    qlk::core::PaintTitleBar(Image1);
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseUp(s, b, sh, x, y);
    };
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "登录", 14, 8, 60, 18);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton4", "×", 368, 2, 30, 28);
    SpeedButton4->SetFlat(true);

    Label3 = PlaceCaptioned<TLabel>(this, this, "Label3", "账号：", 56, 52, 50, 18);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 110, 48, 200, 24);
    // Only listed names can be picked, so the box's text can serve as the key for account lookups.
    ComboBox1->SetStyle(csDropDownList);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "密码：", 56, 86, 50, 18);
    Edit2 = Place<TEdit>(this, this, "Edit2", 110, 82, 200, 24);
    Edit2->SetPasswordChar('*');
    Label10 = PlaceHidden<TLabel>(this, this, "Label10", 318, 86, 70, 18);
    Label10->SetCaption("获取密码");
    Label10->Font()->SetColor(clBlue);
    Label10->Font()->SetStyle(fsUnderline);
    Label10->SetCursor(crHandPoint);

    Label4 = PlaceHidden<TLabel>(this, this, "Label4", 44, 120, 62, 18);
    Label4->SetCaption("验证码：");
    Edit1 = PlaceHidden<TEdit>(this, this, "Edit1", 110, 116, 90, 24);
    Edit1->SetMaxLength(4);
    Image4 = PlaceHidden<TImage>(this, this, "Image4", 206, 112, 84, 30);
    // Painted once here; the four digit labels lie over it with transparent backgrounds, so a new
    // number needs no repainting.
    TCanvas* backdrop = Image4->Canvas();
    backdrop->Brush()->Color = RGB(0xE8, 0xF0, 0xE0);
    backdrop->FillRect(Rect(0, 0, Image4->Width(), Image4->Height()));
    int left = 212;
    for (TLabel** digit : {&Label5, &Label6, &Label7, &Label8}) {
        // The name comes from the field's distance to Label5, so the four fields must stay
        // adjacent and in order: for Label7 the distance is 2, giving "Label7".
        const std::string name = "Label" + std::to_string(5 + (digit - &Label5));
        *digit = PlaceHidden<TLabel>(this, this, name.c_str(), left, 112, 16, 20);
        (*digit)->Font()->SetStyle(fsBold);
        (*digit)->SetTransparent(true);
        // The digits start at 212, 231, 250 and 269; the last ends at 285, inside the backdrop,
        // which ends at 290.
        left += 19;
    }
    Label9 = PlaceHidden<TLabel>(this, this, "Label9", 296, 120, 50, 18);
    Label9->SetCaption("换一张");
    Label9->SetCursor(crHandPoint);

    CheckBox1 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox1", "记住密码", 110, 150, 90, 20);
    CheckBox2 = PlaceHidden<TCheckBox>(this, this, "CheckBox2", 220, 150, 90, 20);
    CheckBox2->SetCaption("自动登录");
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "确定", 110, 184, 90, 32);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "取消", 220, 184, 90, 32);

    Panel8 = PlaceHidden<TPanel>(this, this, "Panel8", 105, 16, 260, 110);
    PlaceCaptioned<TLabel>(this, Panel8, "Label11", "请输入手机号获取密码：", 12, 12, 200, 18);
    Edit7 = Place<TEdit>(this, Panel8, "Edit7", 12, 38, 236, 24);
    Button1 = PlaceCaptioned<TButton>(this, Panel8, "Button1", "确定", 90, 72, 80, 26);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 0, 0, 0, 0);
    Timer1 = Make<TTimer>(this, "Timer1");
    // Stays off until AfterLogin has an authorisation to offer; Timer1Timer then lets it fire
    // once.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);

    ComboBox1->OnCloseUp = [this](TObject* s) { ComboBox1CloseUp(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    Label9->OnClick = [this](TObject* s) { Label9Click(s); };
    Image4->OnClick = [this](TObject* s) { Label9Click(s); };
    Label10->OnClick = [this](TObject* s) { Label10Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm15::FormCreate(TObject*) {
    // The width must be saved before it is set to 0, or the real size would be lost.
    LoginFullWidth = Width();
    SetWidth(0);
}

// Makes an account with all four edit rights, named after the current shop's user or "admin". On
// failure firstUserMissing_ stays true, and SpeedButton1Click tries again before checking a
// password.
void TForm15::CreateFirstUser() {
    TDataSet& shop = *Form1->ADOTable1;
    std::string name = shop.Active() && !shop.IsEmpty() ? FieldText(shop, "用户名") : "";
    if (name.empty()) name = "admin";
    try {
        Form1->ADOConnection2->Execute(
            "insert into userid (user,pass,odedit,mbedit,sysedit,useredit,sess,bz,\"index\") values (?,?,1,1,1,1,'1',1,1)",
            {name, qlk::core::StoredPassword(qlk::core::InitialPassword())});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("first user not created", e);
        // The return below leaves the account list untouched, so it never shows a name that has no
        // row.
        firstUserMissing_ = true;
        ShowMessage(qlk::os::IsDiskFull(e) ? "磁盘空间不足，无法创建登录账号，请清理数据文件所在的磁盘后重试！"
                                           : "无法创建登录账号，请检查数据文件是否可以写入！");
        return;
    }
    firstUserMissing_ = false;
    // Drops the rows read before the insert; FormShow tests the query for emptiness again right
    // after this method.
    Users().Close();
    Form16->MemTableEh1->Close();
    Form16->MemTableEh1->Open();
    ComboBox1->Items()->Add(name);
    ComboBox1->SetItemIndex(ComboBox1->Items()->Count() - 1);
}

void TForm15::FormShow(TObject*) {
    if (!Users().Active()) return;
    if (Users().IsEmpty()) CreateFirstUser();
    // Still empty means the first account could not be made, and there is nothing to preselect.
    if (Users().IsEmpty()) return;
    const std::string last = TIniFile(qlk::core::SettingsFile(Form1->AppDir)).ReadString("login", "item", "");
    // The remembered name may be missing or its account gone; the first account is taken then.
    if (!Users().Locate("user", Variant(last))) Users().First();
    // RecNo counts from 1 and ItemIndex from 0, so record 3 selects item 2. This relies on the
    // list having the same order as the query.
    ComboBox1->SetItemIndex(Users().RecNo() - 1);
    Users().Locate("user", Variant(ComboBox1->Text()));

    const std::string& latest = Form3->LatestVersion;
    // A version text that is not a number counts as 0, so it does not pass for a newer notice.
    if (qlk::core::ReadLastNotice(Form1->AppDir) < StrToIntDef(latest, 0) && latest != Form3->OwnVersion)
        Form17->CppWebBrowser1->Navigate(Form1->Label65->Caption() + "notice.jsp?id=" + Form3->OwnVersion);

    Prefill(true);
    if (qlk::core::DefaultOf(FieldText(Users(), "pass")) == qlk::core::DefaultPassword::Initial &&
        FieldText(Users(), "sess") == "0")
        Label10->Show();
}

// Decides from the account's current row whether its login is remembered. The stored password
// never reaches the box: a random token stands in it, and SpeedButton1Click compares the text with
// that token. With rememberedByLogin, resess "1" is enough; without it only sess "1" counts.
void TForm15::Prefill(bool rememberedByLogin) {
    const std::string sess = FieldText(Users(), "sess");
    const bool remembered = sess == "1" || (rememberedByLogin && FieldText(Users(), "resess") == "1");
    if (!remembered) {
        RememberedPassword.clear();
        RememberedUser_.clear();
        CheckBox1->SetChecked(false);
        Edit2->SetText("");
        return;
    }
    // Token and user are set before the box is ticked, because CheckBox1Click fills Edit2 from
    // them.
    RememberedPassword = RememberToken();
    RememberedUser_ = ComboBox1->Text();
    CheckBox1->SetChecked(true);
    Edit2->SetText(RememberedPassword);
    if (rememberedByLogin && sess == "1" && CheckBox1->CanFocus()) CheckBox1->SetFocus();
}

// Both ways out must prepare this before setting a modal result: AfterLogin sets LoginState to 2,
// SpeedButton5Click calls EndProgram.
void TForm15::FormCloseQuery(TObject*, bool& canClose) { canClose = LoginState == 2 || qlk::core::EndRequested(); }

void TForm15::ComboBox1CloseUp(TObject*) {
    // Narrows the query to the chosen account, so the fields read below are that account's.
    Users().SetFilter(qlk::core::UserFilter(ComboBox1->Text()));
    Users().SetFiltered(true);
    if (Users().IsEmpty()) return;
    Prefill(false);
    CheckBox2->SetChecked(FieldText(Users(), "resess") == "1");
    CheckBox2->SetEnabled(Users().FieldByName("bz")->AsInteger() == 1);
}

void TForm15::CheckBox1Click(TObject*) {
    if (!CheckBox1->Checked()) {
        Edit2->SetText("");
        return;
    }
    // The token belongs to one user; after a switch to another account, ticking the box must not
    // bring it back.
    if (!RememberedPassword.empty() && RememberedUser_ == ComboBox1->Text()) Edit2->SetText(RememberedPassword);
}

void TForm15::NewCaptcha() {
    // The leading 1 keeps zeros in place: a draw of 207 gives "10207", shown as 0, 2, 0, 7.
    CaptchaNumber = std::to_string(10000 + qlk::secure::SecureRandomBelow(10000));
    TLabel* digits[] = {Label5, Label6, Label7, Label8};
    for (int i = 0; i < 4; ++i) {
        const char digit = CaptchaNumber[i + 1];
        digits[i]->SetCaption(std::string(1, digit));
        // Each digit sits lower the larger it is, so the row looks uneven: 0 at 109, 7 at 116,
        // before scaling.
        digits[i]->SetTop(s(109 + (digit - '0')));
    }
}

// Checks run in a fixed order: missing first account, captcha if shown, then password. Failures
// where a message can tell the user what to do return early; the others bring up a new captcha.
void TForm15::SpeedButton1Click(TObject*) {
    // No password can be right while the account is missing: it is made again, or what fails is said again.
    if (firstUserMissing_) {
        CreateFirstUser();
        if (firstUserMissing_) return;
    }
    const std::string name = ComboBox1->Text();
    // AfterLogin reads the stored password and user name from the row this filter leaves current.
    Users().SetFilter(qlk::core::UserFilter(name));
    Users().SetFiltered(true);
    if (CaptchaShown() && Edit1->Text() != CaptchaDigits()) {
        ShowMessage("   验证码错误！  ");
        return;
    }
    const std::string stored = Users().IsEmpty() ? "" : FieldText(Users(), "pass");
    // The token counts only while the box is ticked, for the user it was made for, and with the
    // text unchanged; one edited character sends the login through the normal password check.
    const bool remembered = CheckBox1->Checked() && !RememberedPassword.empty() && RememberedUser_ == name &&
                            Edit2->Text() == RememberedPassword;
    // The order of the cases matters: an unknown account fails before anything else, and an empty
    // stored password is handled before VerifyPassword. For such an account the box must hold the
    // initial password if CheckBox1 is ticked, and nothing if it is not.
    bool passed = false;
    if (Users().IsEmpty())
        passed = false;
    else if (remembered)
        passed = true;
    else if (stored.empty())
        passed = CheckBox1->Checked() ? Edit2->Text() == qlk::core::InitialPassword() : Edit2->Text().empty();
    else
        passed = qlk::secure::VerifyPassword(Edit2->Text(), stored);
    if (passed) {
        AfterLogin();
        return;
    }

    if (!Users().IsEmpty() && stored.empty()) {
        ShowMessage("  初始密码为空，无需输入密码！  ");
        return;
    }
    if (!Users().IsEmpty() && qlk::core::DefaultOf(stored) == qlk::core::DefaultPassword::Initial) {
        ShowMessage("  密码错误，点右侧获取密码按钮，可获取初始密码  ");
        return;
    }
    // Each failure that gets here draws a new number, so the digits typed before no longer match.
    NewCaptcha();
    ShowMessage("      密码错误！    ");
    for (TControl* control :
         std::initializer_list<TControl*>{Label4, Edit1, Image4, Label5, Label6, Label7, Label8, Label9})
        control->Show();
    TMemTableEh& first = *Form16->MemTableEh1;
    if (first.Active() && !first.IsEmpty() && first.FieldByName("bz")->AsInteger() == 1) {
        // Label10Click reads this caption to choose between showing the phone panel and recovering
        // the password.
        Label10->SetCaption("找回密码");
        Label10->Show();
    }
}

void TForm15::AfterLogin() {
    const std::string name = ComboBox1->Text();
    // Read now because the query is closed further down.
    const std::string stored = FieldText(Users(), "pass");
    try {
        // The two ticks become sess and resess, which Prefill reads the next time the dialog
        // opens.
        Form1->ADOConnection2->Execute("update userid set sess=?, resess=? where user=?",
                                       {CheckBox1->Checked() ? "1" : "0", CheckBox2->Checked() ? "1" : "0", name});
        // A password an older program kept in the clear is stored as a hash from now on.
        if (!stored.empty() && !qlk::secure::IsPasswordHash(stored))
            Form1->ADOConnection2->Execute("update userid set pass=? where user=?",
                                           {qlk::secure::HashPassword(stored), name});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("login flags not written", e);
    }
    WriteSetting("login", "item", FieldText(Users(), "user"));
    Users().Close();
    Form16->MemTableEh1->Close();
    Form16->MemTableEh1->Open();
    Form16->LoadLoginRights();
    qlk::core::LocateStartShop(*Form1->ADOTable1);
    // Must come before the modal result, or FormCloseQuery would refuse to close.
    LoginState = 2;
    SetModalResult(mrOk);

    // The maker's notice.
    const int latest = StrToIntDef(Form3->LatestVersion, 0);
    if (qlk::core::ReadLastNotice(Form1->AppDir) >= latest) {
        qlk::core::ClearNoticeMark(*Form1->Image7);
    } else if (Form3->LatestVersion != Form3->OwnVersion) {
        if (Visible() && !CheckBox2->Checked()) Hide();
        TADOQuery courierAccounts;
        courierAccounts.SetConnection(Form1->ADOConnection2);
        courierAccounts.SQL()->SetText("select numbo from report where numbo='KT'");
        courierAccounts.Open();
        if (latest >= 663 || !courierAccounts.IsEmpty()) {
            Form17->Timer1->SetEnabled(true);
            Form17->Show();
        } else {
            qlk::core::ClearNoticeMark(*Form1->Image7);
        }
    }

    // A shop that still lacks its access token is offered the authorisation a second later.
    TADOTable& shop = *Form1->ADOTable1;
    if (!shop.Active() || shop.IsEmpty()) return;
    const int pickedVer = shop.FieldByName("ver")->AsInteger();
    if (pickedVer == 2) shop.Locate("type", Variant("PIN_DUO_DUO"));
    if (pickedVer == 1) shop.Locate("type", Variant("TB"));
    // Read again because Locate may have moved to another shop row.
    const int ver = shop.FieldByName("ver")->AsInteger();
    const std::string sess = FieldText(shop, "sess");
    // Cleared first so that no value from an earlier offer is carried along.
    offer_ = {};
    if ((ver == 1 || ver == 2) && sess.empty()) {
        offer_.hideCourierChoice = true;
        if (ver == 1) {
            try {
                offer_.token = Form1->MakerServerRequest(Form1->Label80, "qlkdesk/mytoken.jsp", "");
            } catch (const std::exception& e) {
                // The offer is still made without a token.
                qlk::os::LogSwallowed("authorisation token not fetched", e);
            }
        }
        if (ver == 2) offer_.interfaceEntry = 2;
        Timer1->SetEnabled(true);
    } else if (FieldText(shop, "sesst").empty() && sess.empty()) {
        offer_.interfaceEntry = 3;
        Timer1->SetEnabled(true);
    }
}

void TForm15::Timer1Timer(TObject*) {
    // Switched off before the call, so the timer cannot fire again while the offer is being
    // handled.
    Timer1->SetEnabled(false);
    if (const auto& offer = qlk::core::Links().offerAuthorisation) offer(offer_);
}

void TForm15::Label9Click(TObject*) { NewCaptcha(); }

void TForm15::Label10Click(TObject*) {
    if (Label10->Caption() == "获取密码") {
        Panel8->SetLeft(s(105));
        Panel8->SetTop(s(16));
        Panel8->Show();
        return;
    }
    RecoverPassword();
}

// Adds one to today's count and tells whether the request is within the limit. A saved day other
// than today starts again from 0; a saved 4 becomes 5 and passes, the next gives 6 and is refused.
// The day comes from ServerNow.
bool TForm15::CountRecovery() {
    const std::string today = FormatDateTime("yyyy-mm-dd", Form1->ServerNow());
    TIniFile settings(qlk::core::SettingsFile(Form1->AppDir));
    int count =
        settings.ReadString("login", "findday", "") == today ? settings.ReadInteger("login", "findcount", 0) : 0;
    ++count;
    try {
        // Day and count are written together by UpdateFile, so a count is not left beside the
        // wrong day.
        settings.BeginUpdate();
        settings.WriteString("login", "findday", today);
        settings.WriteInteger("login", "findcount", count);
        settings.UpdateFile();
    } catch (const EIniFileError& e) {
        qlk::os::LogSwallowed("recovery count not written", e);
    }
    return count <= kRecoveriesPerDay;
}

// The count comes first, so a mistyped captcha also uses up a request. The mail is posted before
// the password is stored, so a network failure leaves the old password valid.
void TForm15::RecoverPassword() {
    if (!CountRecovery()) {
        ShowMessage("已超过今天最大找回次数！");
        return;
    }
    if (Edit1->Text() != CaptchaDigits()) {
        ShowMessage(Edit1->Text().empty() ? "   请输入验证码！  " : "   验证码错误！  ");
        return;
    }
    const std::string name = ComboBox1->Text();
    const std::string email = Users().Locate("user", Variant(name)) ? FieldText(Users(), "email") : "";
    if (email.empty()) {
        ShowMessage("未输入电子邮箱，无法找回密码！");
        return;
    }
    Form3->ShowBusy("正在提交...");
    const std::string password = FourDigits();
    try {
        qlk::core::MakerServerPost(*Form16->IdHTTP1, qlk::core::FeedbackAddress(),
                                   "val=6&username=" + qlk::core::FreeTextValue(email) + "&textarea=您的随机密码是：" +
                                       password + ",登录后请尽快修改密码。");
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("recovery mail not posted", e);
        Form3->Hide();
        ShowMessage("网络连接失败！");
        return;
    }
    try {
        Form1->ADOConnection2->Execute("update userid set pass=? where user=?",
                                       {qlk::core::StoredPassword(password), name});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("recovered password not stored", e);
        Form3->Hide();
        ShowMessage("新密码保存失败，请关闭其它正在使用数据的程序后再找回密码！");
        return;
    }
    // Reopened so that the next login is checked against the new password.
    Users().Close();
    Users().Open();
    Form3->ShowResult("密码已发送至您的电子邮箱" + email + "！");
}

void TForm15::Button1Click(TObject*) {
    if (Edit7->Text().size() < 11) {
        ShowMessage("  请正确输入手机号！  ");
        return;
    }
    Panel8->Hide();
    if (const auto& phone = qlk::core::Links().newAccountPhone) phone(Edit7->Text());
    ShowMessage("初始密码为：" + qlk::core::InitialPassword());
    // Ticked before the text is set, because CheckBox1Click may write the remembered token into
    // Edit2. The tick also makes SpeedButton1Click accept the initial password for an account
    // whose stored one is empty.
    CheckBox1->SetChecked(true);
    Edit2->SetText(qlk::core::InitialPassword());
}

void TForm15::SpeedButton5Click(TObject*) {
    Form1->ReleasePrintEngine();
    Form1->SetBorderStyle(bsNone);
    Form1->SetWindowState(wsNormal);
    Form1->SetWidth(0);
    // Must precede the modal result, since without a login FormCloseQuery lets the dialog close
    // only once the end is requested.
    qlk::core::EndProgram();
    SetModalResult(mrCancel);
}

void TForm15::SpeedButton4Click(TObject* sender) { SpeedButton5Click(sender); }

void TForm15::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    // The window has no border, so the painted image takes the place of a title bar for dragging.
    qlk::core::DragByTitleBar(*this, button);
}

void TForm15::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
