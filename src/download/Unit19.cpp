#include "download/Unit19.h"

#include "core/FormBuild.h"

TForm19* Form19 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

TForm19::TForm19(TComponent* owner) : TForm(owner) {
    SetName("Form19");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    qlk::core::SetDesignSize(this, 1000, 700);
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 1000, 30);
    Panel2->SetAlign(alTop);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton2", "开始下载", 8, 2, 90, 26);
    SpeedButton2->SetVisible(false);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton1", "停止下载", 8, 2, 90, 26);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton4", "×", 952, 2, 40, 26);
    CppWebBrowser2 = Place<TCppWebBrowser>(this, this, "CppWebBrowser2", 0, 30, 17, 670);
    CppWebBrowser2->SetAlign(alLeft);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 17, 30, 983, 670);
    CppWebBrowser1->SetAlign(alClient);
    Panel1 = PlaceHidden<TPanel>(this, this, "Panel1", 0, 30, 1000, 670);
    Panel3 = Place<TPanel>(this, Panel1, "Panel3", 300, 250, 400, 120);
    Label3 = PlaceCaptioned<TLabel>(this, Panel3, "Label3", "正在读取订单...", 16, 16, 368, 40);
    Label3->SetWordWrap(true);
    Label2 = PlaceCaptioned<TLabel>(this, Panel3, "Label2", "已读取订单数量：", 16, 64, 120, 20);
    Label1 = Place<TLabel>(this, Panel3, "Label1", 140, 64, 200, 20);
    Label4 = PlaceCaptioned<TLabel>(this, Panel3, "Label4", "点此下载IE11浏览器", 16, 92, 200, 20);
    Label4->Font()->SetStyle(fsUnderline);
    Label4->SetCursor(crHandPoint);
}
