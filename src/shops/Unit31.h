#pragma once
// The shop management window: every shop and waybill account of tuser, which of them has an
// e-waybill account and which account each shop uses; adding, re-authorising and deleting shops
// through the authorisation window.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm31 : public TForm {
public:
    explicit TForm31(TComponent* owner);
    ~TForm31() override;

    void SpeedButton1Click(TObject* sender);   // 添加店铺
    void SpeedButton4Click(TObject* sender);   // 确定 of the add-shop panel
    void SpeedButton25Click(TObject* sender);  // × of the add-shop panel
    void SpeedButton7Click(TObject* sender);   // 开通电子面单
    void SpeedButton5Click(TObject* sender);   // 重新授权
    void SpeedButton2Click(TObject* sender);   // 删除
    void SpeedButton9Click(TObject* sender);   // 帮助
    void Button1Click(TObject* sender);        // 关闭 of the help panel
    void SpeedButton6Click(TObject* sender);   // × of the help panel
    void Image2Click(TObject* sender);         // apply and close
    void SpeedButton3Click(TObject* sender);   // close glyph of the title bar
    void DBGridEh1CellClick(TColumnEh* column);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void Image10MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    TImage* Image10;  // title bar
    TLabel* Label1;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton9;
    TDBGridEh* DBGridEh1;  // the shop table ADOTable1 of the main window
    TImage* Image2;

    TPanel* Panel1;  // add a shop
    TComboBox* ComboBox1;
    TLabel* Label3;  // 店铺名称： (hidden)
    TEdit* Edit1;    // hidden
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton25;

    TPanel* Panel6;  // help
    TMemo* Memo1;
    TButton* Button1;
    TSpeedButton* SpeedButton6;

    TADOQuery* ADOQuery1;  // main accounts for the pick list of column 4
    TDataSource* DataSource1;

private:
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSource> source_;
};

extern TForm31* Form31;
