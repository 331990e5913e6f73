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
    TMemo* Memo1;
    TMemo* Memo2;
    TImage* Image1;  // flag strip; Tag = the flag shown
    TImage* Image2;
    TImage* Image3;
    TImage* Image4;
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image11;
    TImage* Image12;
    TSpeedButton* SpeedButton17;
    TSpeedButton* SpeedButton1;  // 确认修改
    TSpeedButton* SpeedButton2;  // 确认修改
    TCheckBox* CheckBox1;        // 检查旺旺在线状态
};

extern TForm7* Form7;
