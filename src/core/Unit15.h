#pragma once
// The login dialog. This is the stand-in until the login is built: it lists the users, lets the
// chosen one in, and ends the program on 取消.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm15 : public TForm {
public:
    explicit TForm15(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton5Click(TObject* sender);

    TLabel* Label2;       // 登录
    TLabel* Label3;       // 账号：
    TComboBox* ComboBox1;  // account list; its text is the login name for the whole run
    TLabel* Label1;       // 密码：
    TEdit* Edit2;
    TSpeedButton* SpeedButton1;  // 确定
    TSpeedButton* SpeedButton5;  // 取消

    int LoginFullWidth = 0;
    int LoginState = 0;  // 2 after a successful login
};

extern TForm15* Form15;
