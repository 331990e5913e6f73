#pragma once
// The users window 权限设置: the program's own users and their rights. Its creation opens the
// users and shows the login dialog modally. Rights checks read the logged-in user's row, which
// the window keeps apart from the row selected in its grid.
#include <map>
#include <memory>
#include <string>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/net/IdHTTP.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm16 : public TForm {
public:
    explicit TForm16(TComponent* owner);
    ~TForm16() override;
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void SpeedButton1Click(TObject* sender);  // 添加
    void SpeedButton2Click(TObject* sender);  // 插入
    void SpeedButton3Click(TObject* sender);  // 删除
    void DBGridEh2CellClick(TColumnEh* column);
    void SpeedButton6Click(TObject* sender);   // 密码修改
    void SpeedButton7Click(TObject* sender);   // 确定 of the password panel
    void SpeedButton8Click(TObject* sender);   // 取消 of the password panel
    void SpeedButton4Click(TObject* sender);   // 确定
    void SpeedButton5Click(TObject* sender);   // 取消
    void SpeedButton11Click(TObject* sender);  // title-bar close
    void SpeedButton9Click(TObject* sender);   // 帮助
    void Button1Click(TObject* sender);        // 关闭 of the help panel
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // The logged-in user's row, read again from userid (after the login and after 确定).
    void LoadLoginRights();
    // Whether the logged-in user holds the right of column `right` (odedit, mbedit, ...).
    bool RightGranted(const std::string& right) const;
    bool LoginIsMainAccount() const;

    TADOQuery* ADOQuery1;
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // the users, with cached updates until 确定
    TDataSource* DataSource1;
    TIdHTTP* IdHTTP1;
    int MainAccountMode = 0;

    TImage* Image1;  // title bar
    TLabel* Label2;  // 权限设置
    TSpeedButton* SpeedButton11;
    TDBGridEh* DBGridEh2;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton6;
    TSpeedButton* SpeedButton9;
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton5;
    TPanel* Panel3;  // password panel
    TLabel* Label1;  // old-password caption
    TEdit* Edit1;    // old password
    TEdit* Edit2;    // new password
    TEdit* Edit3;    // confirmation
    TLabel* Label5;  // e-mail caption
    TEdit* Edit4;    // e-mail
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton8;
    TPanel* Panel9;  // help panel
    TMemo* Memo1;
    TButton* Button1;

private:
    // Moves the copy to the logged-in user's row, then, for the main account, to its first
    // main-account row.
    void ReturnToLoginRow();
    void AppendUser(const std::string& name, bool insertHere);
    bool MayManageUsers() const;
    // The old password is asked only on the main account's row.
    bool OldPasswordAsked() const { return Edit1->Visible(); }

    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> users_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<TIdHTTP> http_;
    std::map<std::string, Variant> loginRow_;
};

extern TForm16* Form16;
