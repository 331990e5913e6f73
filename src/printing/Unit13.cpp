#include "printing/Unit13.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm13* Form13 = nullptr;

using qlk::core::Place;

TForm13::TForm13(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      rows_(std::make_unique<TMemTableEh>()) {
    SetName("Form13");
    SetCaption("备货单");
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = rows_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    const char* const captions[] = {"打印预览", "打印", "模板编辑", "导出"};
    TSpeedButton** const buttons[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "SpeedButton" + std::to_string(i + 1);
        *buttons[i] = Place<TSpeedButton>(this, this, name.c_str(), 8 + i * 90, 8, 84, 28);
        (*buttons[i])->SetCaption(captions[i]);
    }
}
