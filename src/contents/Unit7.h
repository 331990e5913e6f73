#pragma once
// The order-detail window.
#include "core/HeldIds.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

// 1 once the detail window has found that courier pages open inside the program.
extern int EmbeddedCourierPages;

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);
    void FormCreate(TObject* sender);
    // Shop-dependent controls and the way courier pages open.
    void FormShow(TObject* sender);
    // Ticked: the buyer's messenger state is fetched; cleared: the icon shows the neutral look.
    void CheckBox1Click(TObject* sender);

    // ---- flag, memo, messenger and reachable couriers (DetailWindow.cpp)
    void Image4Click(TObject* sender);
    void Image5Click(TObject* sender);
    void Image6Click(TObject* sender);
    void Image7Click(TObject* sender);
    void Image8Click(TObject* sender);
    // Flag k (1..5) clicked: chosen, or cleared when it already was.
    void FlagClick(int flag);
    // Gives flag `flag` (1..5) the look of `look`; other values change nothing.
    void ShowFlagLook(int flag, TImage* look);
    void SpeedButton2Click(TObject* sender);   // 确认修改: flag and seller memo
    void SpeedButton17Click(TObject* sender);  // the buyer's messenger page
    void CppWebBrowser1DocumentComplete(TObject* sender, const std::string& url);
    void SpeedButton18Click(TObject* sender);  // 查看: couriers that reach the address
    void SpeedButton3Click(TObject* sender);   // close

    // ---- reveal of masked recipient data (RevealCommands.cpp)
    void SpeedButton14Click(TObject* sender);  // 收件人
    void SpeedButton15Click(TObject* sender);  // 手机
    void SpeedButton20Click(TObject* sender);  // 固话
    void SpeedButton19Click(TObject* sender);  // 详细地址

    // ---- courier branch lookup (CourierLookup.cpp)
    void SpeedButton6Click(TObject* sender);   // 中通
    void SpeedButton4Click(TObject* sender);   // 申通
    void SpeedButton5Click(TObject* sender);   // 百世
    void SpeedButton7Click(TObject* sender);   // 圆通
    void SpeedButton8Click(TObject* sender);   // 韵达
    void SpeedButton11Click(TObject* sender);  // 天天
    void SpeedButton9Click(TObject* sender);   // 顺丰
    void SpeedButton10Click(TObject* sender);  // 宅急送
    void SpeedButton12Click(TObject* sender);  // 优速
    void SpeedButton13Click(TObject* sender);  // 快捷
    void SpeedButton16Click(TObject* sender);  // 德邦

    TLabel* Label1;        // 订单详情
    TEdit* Edit1;          // 订单编号
    TEdit* Edit2;          // 创建时间
    TEdit* Edit3;          // 付款时间
    TEdit* Edit4;          // 买家ID
    TEdit* Edit5;          // 收件人
    TEdit* Edit6;          // 省份
    TEdit* Edit7;          // 城市
    TEdit* Edit8;          // 区县
    TEdit* Edit9;          // 详细地址
    TEdit* Edit10;         // 买家留言
    TEdit* Edit11;         // 街道乡镇
    TEdit* Edit12;         // 退款状态
    TEdit* Edit13;         // 手机
    TEdit* Edit14;         // 固话
    TComboBox* ComboBox1;  // 卖家备注
    TMemo* Memo1;          // 可达快递: 常用
    TMemo* Memo2;          // 可达快递: 其它
    TImage* Image1;        // flag strip; Tag = the flag chosen
    TImage* Image2;        // chosen look of a flag
    TImage* Image3;        // look of a flag not chosen
    TImage* Image4;        // overlays of flags 1 .. 5
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image10;              // caption bar
    TImage* Image11;              // online (and neutral) icon
    TImage* Image12;              // offline icon
    TSpeedButton* SpeedButton17;  // messenger icon beside 买家ID
    TSpeedButton* SpeedButton2;   // 确认修改 (flag and memo)
    TSpeedButton* SpeedButton3;   // close
    TSpeedButton* SpeedButton18;  // 查看
    TSpeedButton* SpeedButton14;  // reveal buttons beside 收件人, 手机, 详细地址, 固话
    TSpeedButton* SpeedButton15;
    TSpeedButton* SpeedButton19;
    TSpeedButton* SpeedButton20;
    // Courier buttons.
    TSpeedButton *SpeedButton4, *SpeedButton5, *SpeedButton6, *SpeedButton7, *SpeedButton8, *SpeedButton9,
        *SpeedButton10, *SpeedButton11, *SpeedButton12, *SpeedButton13, *SpeedButton16;
    TCheckBox* CheckBox1;            // 检查旺旺在线状态
    TLabel* Label30;                 // the note on the reachability data
    TCppWebBrowser* CppWebBrowser1;  // the messenger page
    // The goods of the order shown, made anew by every fill.
    TScrollBox* GoodsArea = nullptr;
    // The data the order shown was read from.
    qlk::core::HeldIds Held;
};

extern TForm7* Form7;
