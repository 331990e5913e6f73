#pragma once
// The courier-website window: a courier's branch-query page, filled in by page steps that click
// and paste into the page. It covers the screen, so the steps' screen positions are positions
// in its own browser; the input is delivered to that browser alone.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/web/WebBrowser.h"

// 1 after the window's search button, 0 whenever the window is shown.
extern int SearchPageMode;

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);

    void FormShow(TObject* sender);
    void CppWebBrowser1DocumentComplete(TObject* sender, const std::string& url);
    void Timer1Timer(TObject* sender);
    void SpeedButton2Click(TObject* sender);  // 百度搜索
    void SpeedButton1Click(TObject* sender);  // back
    void SpeedButton7Click(TObject* sender);  // forward
    void SpeedButton3Click(TObject* sender);  // home
    void SpeedButton4Click(TObject* sender);  // close
    void SpeedButton4MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Panel1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Panel1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void CppWebBrowser1NewWindow2(TObject* sender, TCppWebBrowser*& target, bool& cancel);
    void CppWebBrowser2BeforeNavigate2(TObject* sender, const std::string& url, bool& cancel);

    // The web search of `text`, as the search button and the lookups without embedded pages use it.
    static std::string SearchAddress(const std::string& text);

    std::string PageUrl;    // the courier site's root, for the home button
    std::string QueryText;  // the company of the last lookup
    int PageStep = 0;       // 0 idle, 1 to 3 the automation step

    TPanel* Panel1;              // top bar
    TSpeedButton* SpeedButton1;  // back
    TSpeedButton* SpeedButton7;  // forward
    TSpeedButton* SpeedButton3;  // home
    TSpeedButton* SpeedButton2;  // 百度搜索
    TSpeedButton* SpeedButton4;  // close
    TSpeedButton* SpeedButton5;  // the close button's hover look
    TSpeedButton* SpeedButton6;  // the close button's normal look
    TCppWebBrowser* CppWebBrowser1;
    TCppWebBrowser* CppWebBrowser2;  // height 0: takes the pages' new windows
    TTimer* Timer1;

private:
    // Input into the main browser at screen point (half the screen width + dx, y).
    void MovePointer(int dx, int y);
    void ClickAt(int dx, int y);
    void ClickAtScreen(int x, int y);
    void Paste();
    void PressKey(int key, int times);
    void SavePointer() { savedPointer_ = pointer_; }
    void RestorePointer() { pointer_ = savedPointer_; }
    bool ShowsShentongSite(const std::string& html) const;

    TPoint pointer_{0, 0};
    TPoint savedPointer_{0, 0};
    int closeHover_ = 0;
};

extern TForm8* Form8;
