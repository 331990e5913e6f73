#include "entry/Unit10.h"

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/os/Files.h"

TForm10* Form10 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

bool TableExists(TADOConnection& connection, const char* table) {
    TADOQuery probe;
    probe.SetConnection(&connection);
    probe.SQL()->SetText("select name from sqlite_master where type='table' and name=:name");
    probe.Parameters()->ParamByName("name")->SetValue(table);
    probe.Open();
    return !probe.IsEmpty();
}

}  // namespace

TForm10::TForm10(TComponent* owner)
    : TForm(owner),
      table_(std::make_unique<TADOTable>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      lines_(std::make_unique<TMemTableEh>()) {
    SetName("Form10");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 760, 520);
    Label10 = PlaceCaptioned<TLabel>(this, this, "Label10", "添加自由订单", 16, 8, 200, 20);
    struct Box {
        TEdit*& edit;
        const char* name;
    };
    const Box edits[] = {{Edit1, "Edit1"},   {Edit2, "Edit2"},   {Edit3, "Edit3"},   {Edit4, "Edit4"},
                         {Edit5, "Edit5"},   {Edit6, "Edit6"},   {Edit7, "Edit7"},   {Edit8, "Edit8"},
                         {Edit9, "Edit9"},   {Edit10, "Edit10"}, {Edit11, "Edit11"}, {Edit13, "Edit13"},
                         {Edit14, "Edit14"}, {Edit15, "Edit15"}, {Edit16, "Edit16"}, {Edit17, "Edit17"},
                         {Edit19, "Edit19"}};
    int i = 0;
    for (const Box& b : edits) {
        b.edit = Place<TEdit>(this, this, b.name, 90 + (i % 3) * 220, 40 + (i / 3) * 30, 200, 24);
        ++i;
    }
    struct Combo {
        TComboBox*& box;
        const char* name;
    };
    const Combo combos[] = {{ComboBox1, "ComboBox1"}, {ComboBox2, "ComboBox2"}, {ComboBox3, "ComboBox3"},
                            {ComboBox4, "ComboBox4"}, {ComboBox5, "ComboBox5"}};
    i = 0;
    for (const Combo& c : combos) c.box = Place<TComboBox>(this, this, c.name, 90 + (i++) * 130, 230, 120, 24);
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox1", "代收货款", 90, 262, 90, 20);
    CheckBox4 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox4", "到付", 190, 262, 60, 20);
    Memo1 = Place<TMemo>(this, this, "Memo1", 90, 290, 640, 80);
    const struct {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
    } buttons[] = {{SpeedButton12, "SpeedButton12", "更多︾"}, {SpeedButton1, "SpeedButton1", "添加"},
                   {SpeedButton11, "SpeedButton11", "分单"},   {SpeedButton2, "SpeedButton2", "删除"},
                   {SpeedButton6, "SpeedButton6", "保存"},     {SpeedButton8, "SpeedButton8", "保存"}};
    i = 0;
    for (const auto& b : buttons) {
        b.button = Place<TSpeedButton>(this, this, b.name, 90 + (i++) * 90, 480, 84, 28);
        b.button->SetCaption(b.caption);
    }
    ADOTable1 = table_.get();
    ADOTable1->SetConnection(Form1->ADOConnection2);
    ADOTable1->SetTableName("itemp");
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOTable1);
    MemTableEh1 = lines_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm10::FormCreate(TObject*) {
    TForm1& main = *Form1;
    if (main.ADOConnection2->Connected() && main.UpdaterStarted == 0 && main.DbOpenFailed == 0) {
        // The installer creates both tables; a folder without them needs its upgrade.
        const bool complete = TableExists(*main.ADOConnection2, "sendn") && TableExists(*main.ADOConnection2, "itemp");
        if (!complete && FileExists(qlk::core::UpdaterFile(main.AppDir))) {
            main.UpdaterHandOver(true);
            return;
        }
    }
    TDataSet& goods = *main.ADOQuery4;
    if (!goods.Active()) return;
    ComboBox5->Items()->Clear();
    for (int row = 0; row < goods.RecordCount(); ++row) {
        const std::string shortName = goods.RowValue(row, goods.FieldByName("简称")->Index()).ToString();
        ComboBox5->Items()->Add(!shortName.empty() ? shortName
                                                   : goods.RowValue(row, goods.FieldByName("品名")->Index()).ToString());
    }
    if (ComboBox5->Items()->Count() > 0) ComboBox5->SetItemIndex(0);
}
