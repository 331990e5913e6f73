#include "printing/Unit13.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm13* Form13 = nullptr;

using qlk::core::Place;

TForm13::TForm13(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      rows_(std::make_unique<TMemTableEh>()),
      source_(std::make_unique<TDataSource>()) {
    SetName("Form13");
    SetCaption("备货单");
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = rows_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    TPanel* bar = Place<TPanel>(this, this, "Panel1", 0, 0, 640, 44);
    bar->SetAlign(alTop);
    bar->SetBevelOuter(bvNone);
    const char* const captions[] = {"打印预览", "打印", "模板编辑", "导出"};
    TSpeedButton** const buttons[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "SpeedButton" + std::to_string(i + 1);
        *buttons[i] = Place<TSpeedButton>(this, bar, name.c_str(), 8 + i * 90, 8, 84, 28);
        (*buttons[i])->SetCaption(captions[i]);
    }
    source_->SetDataSet(MemTableEh1);
    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 0, 44, 640, 400);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(source_.get());
    DBGridEh1->SetReadOnly(true);
    const std::pair<const char*, int> columns[] = {{"品名", 320}, {"商家编码", 120}, {"规格", 200}, {"数量", 60}};
    for (const auto& [field, width] : columns) {
        TColumnEh* column = DBGridEh1->Columns()->Add();
        column->SetFieldName(field);
        column->Title()->SetCaption(field);
        column->SetWidth(s(width));
    }
    // The list fills the screen, also where no window manager maximises it.
    OnShow = [this](TObject*) {
        SetBounds(Screen->WorkAreaLeft(), Screen->WorkAreaTop(), Screen->WorkAreaWidth(), Screen->WorkAreaHeight());
        SetWindowState(wsMaximized);
    };
}

TForm13::~TForm13() {
    // The grid points at the data source: let it go first.
    DestroyComponents();
}
