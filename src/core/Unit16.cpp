#include "core/Unit16.h"

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit22.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "shops/Unit9.h"

TForm16* Form16 = nullptr;

TForm16::TForm16(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      users_(std::make_unique<TMemTableEh>()) {
    SetName("Form16");
    SetCaption("权限设置");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 715, 482);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    ADOQuery1->SQL()->SetText(
        "select user,pass,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",email,sess,resess from userid "
        "order by \"index\"");
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = users_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm16::FormCreate(TObject*) {
    try {
        MemTableEh1->Open();
    } catch (const std::exception& e) {
        if (FileExists(qlk::core::UpdaterFile(Form1->AppDir))) {
            qlk::os::LogSwallowed("users table not opened, handed to the updater", e);
            Form1->UpdaterStarted = 1;
            Form1->UpdaterHandOver();
            return;
        }
        if (qlk::core::EndRequested()) return;
        throw;
    }
    for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next())
        Form15->ComboBox1->Items()->Add(MemTableEh1->FieldByName("user")->AsString());
    if (Form15->ComboBox1->Items()->Count() == 0) Form15->ComboBox1->Items()->Add("admin");
    Form15->ComboBox1->SetItemIndex(0);
    MemTableEh1->First();
    if (Form22) Form22->LoginReady = 1;  // no splash when tests create the windows
    Form1->SetWindowState(wsMaximized);
    Form9->Panel3->SetVisible(false);
    // The modal loop would end at once when the end was already requested.
    if (!qlk::core::EndRequested()) Form15->ShowModal();
}
