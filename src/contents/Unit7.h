#pragma once
// The order-detail window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);
    void FormCreate(TObject* sender);
    // Ticked: the buyer's messenger state is fetched; cleared: the icon shows the neutral look.
    void CheckBox1Click(TObject* sender);

    TLabel* Label1;  // 订单详情
    TEdit* Edit1;   // 订单编号
    TEdit* Edit2;   // 创建时间
    TEdit* Edit3;   // 付款时间
    TEdit* Edit4;   // 买家ID
    TEdit* Edit5;   // 收件人
    TEdit* Edit6;   // 省份
    TEdit* Edit7;   // 城市
    TEdit* Edit8;   // 区县
    TEdit* Edit9;   // 详细地址
    TEdit* Edit10;  // 买家留言
    TEdit* Edit11;  // 街道乡镇
    TEdit* Edit12;  // 退款状态
    TEdit* Edit13;  // 手机
    TEdit* Edit14;  // 固话
    TComboBox* ComboBox1;  // 卖家备注
    TMemo* Memo1;    // 可达快递: 常用
    TMemo* Memo2;    // 可达快递: 其它
    TImage* Image1;  // flag strip; Tag = the flag shown
    TImage* Image2;  // marked look of a flag
    TImage* Image3;  // unmarked look of a flag
    TImage* Image4;  // overlays of flags 1 .. 5
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image11;  // online (and neutral) icon
    TImage* Image12;  // offline icon
    TSpeedButton* SpeedButton17;  // messenger icon beside 买家ID
    TSpeedButton* SpeedButton1;   // 确认修改 (address)
    TSpeedButton* SpeedButton2;   // 确认修改 (flag and memo)
    TSpeedButton* SpeedButton3;   // close
    TCheckBox* CheckBox1;         // 检查旺旺在线状态
    // The goods of the order shown, made anew by every fill.
    TScrollBox* GoodsArea = nullptr;
};

extern TForm7* Form7;
