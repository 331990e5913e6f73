#include "shops/Unit9.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/os/Log.h"

TForm9* Form9 = nullptr;

using qlk::core::Place;

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    SetName("Form9");
    qlk::core::SetDesignSize(this, 1000, 700);
    Panel3 = Place<TPanel>(this, this, "Panel3", 0, 0, 1000, 32);
    Panel3->SetAlign(alTop);
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 32, 1000, 668);
    Panel1->SetAlign(alClient);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, Panel1, "CppWebBrowser1", 0, 0, 1000, 668);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm9::FormCreate(TObject*) {
    Form1->UserAti = "00000000";
    TADOQuery query;
    query.SetConnection(Form1->ADOConnection2);
    query.SQL()->SetText("select ver,tbid from tuser where 用户名='admin'");
    try {
        query.Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("admin row not read", e);
        return;  // no database this run: the program is ending
    }
    if (query.IsEmpty()) return;
    AdminVer = query.FieldByName("ver")->AsInteger();
    AdminTbid = query.FieldByName("tbid")->AsInteger();
}

void TForm9::OpenPage(const std::string& address) {
    CppWebBrowser1->SetAlign(alClient);
    CppWebBrowser1->Navigate(address);
    Show();
}
