#pragma once
// The login dialog: one of the program's users logs in before the main window can be used.
// After wrong passwords it asks for a captcha; it can remember a user's login, reveal the
// initial password and mail the main account a new one.
#include <string>

#include "core/WindowLinks.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

class TForm15 : public TForm {
public:
    explicit TForm15(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void ComboBox1CloseUp(TObject* sender);
    void CheckBox1Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);  // 确定: log in
    void Label9Click(TObject* sender);        // 换一张
    void Label10Click(TObject* sender);       // 获取密码 / 找回密码
    void Button1Click(TObject* sender);       // 确定 of the phone panel
    void SpeedButton5Click(TObject* sender);  // 取消: leave the program
    void SpeedButton4Click(TObject* sender);  // title-bar close
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Timer1Timer(TObject* sender);

    TImage* Image1;  // title bar
    TLabel* Label2;  // 登录
    TSpeedButton* SpeedButton4;
    TLabel* Label3;        // 账号：
    TComboBox* ComboBox1;  // account list; its text is the login name for the whole run
    TLabel* Label1;        // 密码：
    TEdit* Edit2;
    TLabel* Label10;       // 获取密码 / 找回密码
    TCheckBox* CheckBox1;  // 记住密码
    TCheckBox* CheckBox2;  // 自动登录, never shown
    TLabel* Label4;        // 验证码：
    TEdit* Edit1;
    TImage* Image4;  // captcha backdrop
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;              // 换一张
    TSpeedButton* SpeedButton1;  // 确定
    TSpeedButton* SpeedButton5;  // 取消
    TPanel* Panel8;              // phone panel
    TEdit* Edit7;
    TButton* Button1;
    TCppWebBrowser* CppWebBrowser1;  // zero width
    TTimer* Timer1;                  // opens the authorisation dialog once, after the login

    int LoginFullWidth = 0;
    int LoginState = 0;  // 2 after a successful login
    // What the password box holds for a remembered login. It stands for the user's password
    // without being it: no stored password ever goes into the box.
    std::string RememberedPassword;
    std::string CaptchaNumber;  // five digits; the last four are shown

private:
    void Prefill(bool rememberedByLogin);
    void NewCaptcha();
    bool CaptchaShown() const { return Edit1->Visible(); }
    std::string CaptchaDigits() const { return CaptchaNumber.substr(1, 4); }
    void CreateFirstUser();
    void AfterLogin();
    void RecoverPassword();
    // Counts one recovery of today; false once today's five are used.
    bool CountRecovery();
    std::string RememberedUser_;
    // The first account could not be created: the login has no account to check.
    bool firstUserMissing_ = false;
    // What the authorisation dialog is prepared with when the timer opens it.
    qlk::core::AuthorisationOffer offer_;
};

extern TForm15* Form15;
