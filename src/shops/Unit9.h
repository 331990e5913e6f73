#pragma once
// The general embedded-browser window: print-component previews, tutorial and e-waybill
// activation pages. On every completed page it takes authorisation codes from the maker's grant
// redirect pages into the authorisation window's code box.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);

    // The one opener: navigates the browser, aligns it to the client area and shows the window.
    void OpenPage(const std::string& address);

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormResize(TObject* sender);
    void SpeedButton4Click(TObject* sender);
    void SpeedButton4MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Panel1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Panel1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void SpeedButton3Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void Button1Click(TObject* sender);
    void Label2Click(TObject* sender);
    void SpeedButton8Click(TObject* sender);
    void SpeedButton9Click(TObject* sender);
    void Image2Click(TObject* sender);
    void Edit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void CppWebBrowser1NewWindow2(TObject* sender, TCppWebBrowser*& target, bool& cancel);
    void CppWebBrowser2BeforeNavigate2(TObject* sender, const std::string& url, bool& cancel);
    void CppWebBrowser1DocumentComplete(TObject* sender, const std::string& url);

    TPanel* Panel1;              // top bar
    TSpeedButton* SpeedButton4;  // close
    TSpeedButton* SpeedButton3;  // 刷新
    TLabel* Label3;              // 打印预览为脱敏信息，实际打印为明文
    TPanel* Panel3;              // navigation bar
    TPanel* Panel4;
    TSpeedButton* SpeedButton8;      // back
    TSpeedButton* SpeedButton9;      // forward
    TEdit* Edit1;                    // address box
    TImage* Image2;                  // go
    TScrollBox* ScrollBox1;          // visible while previews go to the image viewer
    TCppWebBrowser* CppWebBrowser2;  // never shown: catches pop-ups
    TCppWebBrowser* CppWebBrowser1;
    TSpeedButton* SpeedButton2;  // 帮 助
    TPanel* Panel2;              // help panel
    TMemo* Memo1;
    TLabel* Label1;
    TLabel* Label2;  // the Cainiao print component's installer
    TButton* Button1;
    TSpeedButton* SpeedButton5;  // the close button's hover look
    TSpeedButton* SpeedButton6;  // the close button's normal look

    int ShowMode = 0;  // 9 after creation, 1 while a print-component preview shows, 0 after closing
    std::string CnClientDir;
    std::string PddClientDir;

    // ---- state for the whole run
    TRect WorkArea;
    int CloseHover = 0;
    std::string PageAddress;  // of the last completed document

private:
    void TakeTaobaoCode();
    void FollowCainiaoPage(const std::string& url);
    void PlaceNote();
};

extern TForm9* Form9;
