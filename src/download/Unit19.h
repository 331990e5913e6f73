#pragma once
// The seller-centre web-page order reader.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

class TForm19 : public TForm {
public:
    explicit TForm19(TComponent* owner);

    TPanel* Panel2;                  // top strip
    TSpeedButton* SpeedButton2;      // 开始下载
    TSpeedButton* SpeedButton1;      // 停止下载
    TSpeedButton* SpeedButton4;      // close
    TCppWebBrowser* CppWebBrowser1;  // the sold-orders list
    TCppWebBrowser* CppWebBrowser2;  // the order detail pages, unseen
    TPanel* Panel1;                  // overlay over the list
    TPanel* Panel3;
    TLabel* Label1;  // progress
    TLabel* Label2;  // 已读取订单数量：
    TLabel* Label3;  // status text
    TLabel* Label4;  // 点此下载IE11浏览器

    // The sold-list status and tab the list address ends with.
    std::string SoldListQuery;
};

extern TForm19* Form19;
