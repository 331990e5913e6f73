#include "shops/Unit2.h"

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"

TForm2* Form2 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

struct OptionKey {
    const char* key;
    const char* fallback;
};

}  // namespace

TForm2::TForm2(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      templates_(std::make_unique<TMemTableEh>()),
      http_(std::make_unique<TIdHTTP>()) {
    SetName("Form2");
    SetCaption("快递单模板设置");
    qlk::core::SetDesignSize(this, 800, 560);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    ADOQuery1->SQL()->SetText(
        "select name,\"group\",id,\"index\",code,sort,gname,numbo,logo,typ,typtext1,typtext2,typtext3,cid,did,"
        "visible,cmid,zjid,wpid,pturl from report where (\"group\"='多打' or \"group\"='热敏') and visible>-2 "
        "order by sort");
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = templates_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    IdHTTP1 = http_.get();
    TabControl1 = Place<TTabControl>(this, this, "TabControl1", 8, 8, 780, 28);
    Edit1 = Place<TEdit>(this, this, "Edit1", 8, 40, 200, 24);
    UpDown1 = Place<TUpDown>(this, this, "UpDown1", 8, 500, 16, 24);
    CheckBox2 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox2", "电子面单预览时自动获取单号", 40, 500, 260, 20);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TForm2::~TForm2() { DestroyComponents(); }

void TForm2::FormCreate(TObject*) {
    TForm1& main = *Form1;
    TIniFile ini(qlk::core::SettingsFile(main.AppDir));
    qlk::core::ReadList(ini, "secm", main.ComboBox10->Items());
    qlk::core::ReadList(ini, "secms", main.ComboBox22->Items());
    qlk::core::ReadList(ini, "secl2", main.ListBox2->Items());
    UpDown1->SetPosition(ini.ReadInteger("pacid", "upd", 5));
    int mode = ini.ReadInteger("secna", "radiog", 1) - 1;
    // The first two download modes are retired.
    if (mode == 0 || mode == 1) mode = 2;
    main.RadioGroup1->SetItemIndex(mode);

    const OptionKey boxKeys[] = {{"item1", "1"}, {"item2", "1"}, {"item3", "0"}, {"item4", "1"},
                                 {"item5", "0"}, {"item6", "1"}};
    TCheckBox* const boxes[] = {main.CheckBox40, main.CheckBox41, main.CheckBox42,
                                main.CheckBox43, main.CheckBox44, main.CheckBox45};
    for (int i = 0; i < 6; ++i) boxes[i]->SetChecked(ini.ReadString("secna", boxKeys[i].key, boxKeys[i].fallback) == "1");
    main.ComboBox12->SetItemIndex(ini.ReadInteger("secna", "item7", 0));
    main.CheckBox84->SetChecked(ini.ReadString("secna", "item8", "0") == "1");
    main.CheckBox56->SetChecked(ini.ReadString("secna", "item56", "0") == "1");

    qlk::core::ReadList(ini, "sec", TabControl1->Tabs());
    main.TabControl1->Tabs()->Assign(*TabControl1->Tabs());
    TabControl1->SetTabIndex(TabControl1->Tabs()->Count() > 0 ? 0 : -1);
    main.TabControl1->SetTabIndex(main.TabControl1->Tabs()->Count() > 0 ? 0 : -1);
    ini.WriteString("sec", "reg", "1");

    try {
        MemTableEh1->Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("template catalogue not opened", e);
        if (main.DbOpenFailed != 1 && FileExists(qlk::core::UpdaterFile(main.AppDir))) {
            main.ReleasePrintEngine();
            main.UpdaterHandOver();
        }
    }
}
