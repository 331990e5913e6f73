#include "contents/Unit7.h"

#include "core/FormBuild.h"

TForm7* Form7 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    SetName("Form7");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    qlk::core::SetDesignSize(this, 800, 516);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "订单详情", 16, 8, 80, 20);
    TEdit** const edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7,
                             &Edit8, &Edit9, &Edit10, &Edit11, &Edit12, &Edit13, &Edit14};
    for (int i = 0; i < 14; ++i) {
        const std::string name = "Edit" + std::to_string(i + 1);
        *edits[i] = Place<TEdit>(this, this, name.c_str(), 80 + (i % 2) * 360, 40 + (i / 2) * 30, 300, 24);
    }
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 80, 260, 660, 24);
    Memo1 = Place<TMemo>(this, this, "Memo1", 560, 300, 220, 30);
    Memo2 = Place<TMemo>(this, this, "Memo2", 560, 334, 220, 30);
    Image1 = Place<TImage>(this, this, "Image1", 80, 290, 200, 24);
    TImage** const overlays[] = {&Image4, &Image5, &Image6, &Image7, &Image8};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Image" + std::to_string(i + 4);
        *overlays[i] = Place<TImage>(this, this, name.c_str(), 80 + i * 40, 290, 24, 24);
    }
    Image2 = PlaceHidden<TImage>(this, this, "Image2", 0, 0, 24, 24);
    Image3 = PlaceHidden<TImage>(this, this, "Image3", 0, 0, 24, 24);
    Image11 = PlaceHidden<TImage>(this, this, "Image11", 0, 0, 16, 16);
    Image12 = PlaceHidden<TImage>(this, this, "Image12", 0, 0, 16, 16);
    SpeedButton17 = Place<TSpeedButton>(this, this, "SpeedButton17", 384, 70, 20, 20);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "确认修改", 560, 470, 90, 28);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "确认修改", 660, 470, 90, 28);
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox1", "检查旺旺在线状态", 420, 70, 140, 20);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm7::FormCreate(TObject*) {
    SetLeft((Screen->Width() - s(800)) / 2);
    SetTop((Screen->Height() - s(516)) / 2 + s(50));
}
