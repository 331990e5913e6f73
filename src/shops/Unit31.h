#pragma once
// The shop management window. Until it is built in full it offers what opens the authorisation
// window: adding a shop and opening an e-waybill account for the current shop.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm31 : public TForm {
public:
    explicit TForm31(TComponent* owner);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton4Click(TObject* sender);
    void SpeedButton25Click(TObject* sender);
    void SpeedButton7Click(TObject* sender);

    TSpeedButton* SpeedButton1;  // 添加店铺
    TSpeedButton* SpeedButton7;  // 开通电子面单
    TSpeedButton* SpeedButton5;  // 重新授权
    TSpeedButton* SpeedButton2;  // 删除
    TPanel* Panel1;              // add-shop panel
    TComboBox* ComboBox1;        // 店铺类别
    TSpeedButton* SpeedButton4;  // 确定
    TSpeedButton* SpeedButton25;
};

extern TForm31* Form31;
