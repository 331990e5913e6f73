#include "contents/Unit7.h"

#include <QPainter>

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm7* Form7 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// 红旗, 黄旗, 绿旗, 蓝旗, 紫旗 in 0xRRGGBB.
constexpr QRgb kFlagColours[] = {0xE02020, 0xE8B800, 0x20A040, 0x2060D0, 0x8040B0};
constexpr int kFlagWidth = 28;

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void SetPicture(TImage* image, const QImage& picture) {
    TBitmap bitmap;
    bitmap.SetImage(picture);
    image->Picture()->Bitmap()->Assign(&bitmap);
}

QImage FlagStrip(int side) {
    QImage strip = Blank(side * 5, side);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const double x = i * side;
        painter.setPen(QPen(QColor(90, 90, 90), side / 14.0));
        painter.drawLine(QPointF(x + side * 0.3, side * 0.15), QPointF(x + side * 0.3, side * 0.88));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kFlagColours[i]));
        painter.drawPolygon(QPolygonF({QPointF(x + side * 0.32, side * 0.16), QPointF(x + side * 0.8, side * 0.32),
                                       QPointF(x + side * 0.32, side * 0.5)}));
    }
    return strip;
}

QImage ChosenFlagFrame(int side) {
    QImage frame = Blank(side, side);
    QPainter painter(&frame);
    painter.setPen(QPen(QColor(30, 90, 200), side / 10.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 1.5, side - 3, side - 3), side / 6.0, side / 6.0);
    return frame;
}

QImage MessengerIcon(int side, bool online) {
    QImage icon = Blank(side, side);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(online ? QColor(255, 120, 0) : QColor(170, 170, 170));
    painter.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(side * 0.3, side * 0.32, side * 0.14, side * 0.14));
    painter.drawEllipse(QRectF(side * 0.56, side * 0.32, side * 0.14, side * 0.14));
    return icon;
}

}  // namespace

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    SetName("Form7");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(clWhite);
    qlk::core::SetDesignSize(this, 800, 516);
    TImage* titleBar = Place<TImage>(this, this, "Image10", 0, 0, 800, 32);
    titleBar->Picture()->Bitmap()->SetSize(s(800), s(32));
    qlk::core::PaintTitleBar(titleBar);
    titleBar->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        qlk::core::DragByTitleBar(*this, button);
    };
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "订单详情", 16, 8, 80, 20);
    Label1->Font()->SetStyle(fsBold);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "×", 770, 4, 24, 24);
    SpeedButton3->SetFlat(true);
    SpeedButton3->OnClick = [this](TObject*) { Hide(); };

    qlk::core::FieldGrid fields(this, this, 8, 42, 262, 28, 66);
    fields.Add(Edit1, "Edit1", "订单编号：", 0, 0);
    fields.Add(Edit2, "Edit2", "创建时间：", 1, 0);
    fields.Add(Edit3, "Edit3", "付款时间：", 2, 0);
    fields.Add(Edit4, "Edit4", "买家ID：", 0, 1);
    fields.Add(Edit12, "Edit12", "退款状态：", 1, 1);
    fields.Add(Edit10, "Edit10", "买家留言：", 2, 1);
    fields.Add(Edit5, "Edit5", "收件人：", 0, 2);
    fields.Add(Edit13, "Edit13", "手机：", 1, 2);
    fields.Add(Edit14, "Edit14", "固话：", 2, 2);
    fields.Add(Edit6, "Edit6", "省份：", 0, 3);
    fields.Add(Edit7, "Edit7", "城市：", 1, 3);
    fields.Add(Edit8, "Edit8", "区县：", 2, 3);
    fields.Add(Edit11, "Edit11", "街道乡镇：", 0, 4);
    fields.Add(Edit9, "Edit9", "详细地址：", 1, 4, 2);
    fields.Add(ComboBox1, "ComboBox1", "卖家备注：", 0, 5, 2);
    for (TEdit* readOnly : {Edit2, Edit3, Edit10, Edit12}) readOnly->SetReadOnly(true);
    ComboBox1->Items()->Assign(
        std::vector<std::string>{"买家网点自取", "指定快递", "须本人签收", "修改收货地址", "修改属性", "赠品", "发票"});
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "确认修改", 700, 182, 90, 24);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "确认修改", 600, 182, 90, 24);

    // The buyer's messenger icon sits at the end of the 买家ID box, the check box below the box.
    Edit4->SetWidth(s(160));
    SpeedButton17 = Place<TSpeedButton>(this, this, "SpeedButton17", 236, 70, 24, 24);
    SpeedButton17->SetFlat(true);
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox1", "检查旺旺在线状态", 612, 210, 140, 20);
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };

    PlaceCaptioned<TLabel>(this, this, "FlagLabel", "订单旗帜：", 8, 216, 66, 16);
    Image1 = Place<TImage>(this, this, "Image1", 74, 210, kFlagWidth * 5, kFlagWidth);
    SetPicture(Image1, FlagStrip(s(kFlagWidth)));
    Image1->SetStretch(true);
    TImage** const overlays[] = {&Image4, &Image5, &Image6, &Image7, &Image8};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Image" + std::to_string(i + 4);
        *overlays[i] = Place<TImage>(this, this, name.c_str(), 74 + i * kFlagWidth, 210, kFlagWidth, kFlagWidth);
    }
    Image2 = PlaceHidden<TImage>(this, this, "Image2", 0, 0, kFlagWidth, kFlagWidth);
    Image3 = PlaceHidden<TImage>(this, this, "Image3", 0, 0, kFlagWidth, kFlagWidth);
    SetPicture(Image2, ChosenFlagFrame(s(kFlagWidth)));
    SetPicture(Image3, Blank(s(kFlagWidth), s(kFlagWidth)));
    Image11 = PlaceHidden<TImage>(this, this, "Image11", 0, 0, 20, 20);
    Image12 = PlaceHidden<TImage>(this, this, "Image12", 0, 0, 20, 20);
    SetPicture(Image11, MessengerIcon(s(20), true));
    SetPicture(Image12, MessengerIcon(s(20), false));
    SpeedButton17->Glyph()->Assign(Image11->Picture()->Graphic());

    PlaceCaptioned<TLabel>(this, this, "CourierLabel", "可达快递：", 8, 250, 66, 16);
    PlaceCaptioned<TLabel>(this, this, "CommonLabel", "常用", 74, 250, 30, 16);
    Memo1 = Place<TMemo>(this, this, "Memo1", 104, 246, 300, 36);
    PlaceCaptioned<TLabel>(this, this, "OtherLabel", "其它", 414, 250, 30, 16);
    Memo2 = Place<TMemo>(this, this, "Memo2", 444, 246, 346, 36);
    for (TMemo* memo : {Memo1, Memo2}) memo->SetReadOnly(true);
    PlaceCaptioned<TLabel>(this, this, "GoodsLabel", "商品信息：", 8, 318, 66, 16);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm7::FormCreate(TObject*) {
    SetLeft((Screen->Width() - s(800)) / 2);
    SetTop((Screen->Height() - s(516)) / 2 + s(50));
}

void TForm7::CheckBox1Click(TObject*) {
    if (CheckBox1->Checked())
        Form1->fm7onlne();
    else
        SpeedButton17->Glyph()->Assign(Image11->Picture()->Graphic());
}
