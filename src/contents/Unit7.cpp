#include "contents/Unit7.h"

#include <QPainter>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "shops/PageLaunch.h"

TForm7* Form7 = nullptr;
int EmbeddedCourierPages = 0;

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
    Image10 = Place<TImage>(this, this, "Image10", 0, 0, 800, 32);
    Image10->Picture()->Bitmap()->SetSize(s(800), s(32));
    qlk::core::PaintTitleBar(Image10);
    Image10->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        qlk::core::DragByTitleBar(*this, button);
    };
    Image10->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); };
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "订单详情", 16, 8, 80, 20);
    Label1->Font()->SetStyle(fsBold);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "×", 770, 4, 24, 24);
    SpeedButton3->SetFlat(true);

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
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "确认修改", 600, 182, 90, 24);

    // The reveal buttons stand at the end of their boxes.
    auto revealButton = [this](TEdit* box, const char* name) {
        box->SetWidth(box->Width() - s(40));
        auto* button = new TSpeedButton(this);
        button->SetName(name);
        button->SetParent(this);
        button->SetBounds(box->Left() + box->Width() + s(2), box->Top(), s(36), box->Height());
        button->SetCaption("明文");
        button->SetHint("查看明文");
        button->SetShowHint(true);
        return button;
    };
    SpeedButton14 = revealButton(Edit5, "SpeedButton14");
    SpeedButton15 = revealButton(Edit13, "SpeedButton15");
    SpeedButton20 = revealButton(Edit14, "SpeedButton20");
    SpeedButton19 = revealButton(Edit9, "SpeedButton19");

    // The buyer's messenger icon sits at the end of the 买家ID box, the check box below the box.
    Edit4->SetWidth(s(160));
    SpeedButton17 = Place<TSpeedButton>(this, this, "SpeedButton17", 236, 70, 24, 24);
    SpeedButton17->SetFlat(true);
    SpeedButton17->SetHint("联系买家");
    SpeedButton17->SetShowHint(true);
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox1", "检查旺旺在线状态", 612, 210, 140, 20);
    CppWebBrowser1 = PlaceHidden<TCppWebBrowser>(this, this, "CppWebBrowser1", 226, 206, 380, 34);

    PlaceCaptioned<TLabel>(this, this, "FlagLabel", "订单旗帜：", 8, 216, 66, 16);
    Image1 = Place<TImage>(this, this, "Image1", 74, 210, kFlagWidth * 5, kFlagWidth);
    SetPicture(Image1, FlagStrip(s(kFlagWidth)));
    Image1->SetStretch(true);
    TImage** const overlays[] = {&Image4, &Image5, &Image6, &Image7, &Image8};
    void (TForm7::*const flagClicks[])(TObject*) = {&TForm7::Image4Click, &TForm7::Image5Click, &TForm7::Image6Click,
                                                    &TForm7::Image7Click, &TForm7::Image8Click};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Image" + std::to_string(i + 4);
        *overlays[i] = Place<TImage>(this, this, name.c_str(), 74 + i * kFlagWidth, 210, kFlagWidth, kFlagWidth);
        (*overlays[i])->SetCursor(crHandPoint);
        (*overlays[i])->OnClick = [this, click = flagClicks[i]](TObject* s) { (this->*click)(s); };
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
    SpeedButton18 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton18", "查看", 12, 268, 50, 22);
    PlaceCaptioned<TLabel>(this, this, "CommonLabel", "常用", 74, 250, 30, 16);
    Memo1 = Place<TMemo>(this, this, "Memo1", 104, 246, 300, 36);
    PlaceCaptioned<TLabel>(this, this, "OtherLabel", "其它", 414, 250, 30, 16);
    Memo2 = Place<TMemo>(this, this, "Memo2", 444, 246, 346, 36);
    for (TMemo* memo : {Memo1, Memo2}) memo->SetReadOnly(true);
    Label30 = PlaceCaptioned<TLabel>(
        this, this, "Label30",
        "注：淘宝统一平台给出的数据不是100%准确，乡镇范围可查看快递官网最新信息，一般打印获取单号时也会有更准确的提示。",
        104, 286, 686, 28);
    Label30->SetAutoSize(false);
    Label30->SetWordWrap(true);
    Label30->Font()->SetColor(clGray);
    PlaceCaptioned<TLabel>(this, this, "GoodsLabel", "商品信息：", 8, 318, 66, 16);

    PlaceCaptioned<TLabel>(this, this, "BranchLabel", "查网点：", 8, 488, 56, 16);
    struct CourierButton {
        TSpeedButton* TForm7::*button;
        const char* name;
        const char* caption;
        void (TForm7::*click)(TObject*);
    };
    const CourierButton couriers[] = {
        {&TForm7::SpeedButton6, "SpeedButton6", "中通", &TForm7::SpeedButton6Click},
        {&TForm7::SpeedButton4, "SpeedButton4", "申通", &TForm7::SpeedButton4Click},
        {&TForm7::SpeedButton5, "SpeedButton5", "百世", &TForm7::SpeedButton5Click},
        {&TForm7::SpeedButton7, "SpeedButton7", "圆通", &TForm7::SpeedButton7Click},
        {&TForm7::SpeedButton8, "SpeedButton8", "韵达", &TForm7::SpeedButton8Click},
        {&TForm7::SpeedButton11, "SpeedButton11", "天天", &TForm7::SpeedButton11Click},
        {&TForm7::SpeedButton9, "SpeedButton9", "顺丰", &TForm7::SpeedButton9Click},
        {&TForm7::SpeedButton10, "SpeedButton10", "宅急送", &TForm7::SpeedButton10Click},
        {&TForm7::SpeedButton12, "SpeedButton12", "优速", &TForm7::SpeedButton12Click},
        {&TForm7::SpeedButton13, "SpeedButton13", "快捷", &TForm7::SpeedButton13Click},
        {&TForm7::SpeedButton16, "SpeedButton16", "德邦", &TForm7::SpeedButton16Click},
    };
    int left = 66;
    for (const CourierButton& c : couriers) {
        TSpeedButton* button = this->*c.button =
                                   PlaceCaptioned<TSpeedButton>(this, this, c.name, c.caption, left, 484, 58, 24);
        button->OnClick = [this, click = c.click](TObject* s) { (this->*click)(s); };
        left += 62;
    }

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton17->OnClick = [this](TObject* s) { SpeedButton17Click(s); };
    SpeedButton18->OnClick = [this](TObject* s) { SpeedButton18Click(s); };
    CppWebBrowser1->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser1DocumentComplete(s, url);
    };
    SpeedButton14->OnClick = [this](TObject* s) { SpeedButton14Click(s); };
    SpeedButton15->OnClick = [this](TObject* s) { SpeedButton15Click(s); };
    SpeedButton20->OnClick = [this](TObject* s) { SpeedButton20Click(s); };
    SpeedButton19->OnClick = [this](TObject* s) { SpeedButton19Click(s); };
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

void TForm7::FormShow(TObject*) {
    TADOQuery& shop = *Form1->ADOQuerya;
    const bool haveShop = shop.Active() && !shop.IsEmpty();
    const bool taobao = haveShop && shop.FieldByName("type")->AsString() == "TB";
    CheckBox1->SetVisible(taobao);
    SpeedButton17->SetVisible(taobao);
    const bool offline = haveShop && shop.FieldByName("lb")->AsString() == "线下";
    for (TSpeedButton* reveal : {SpeedButton14, SpeedButton15, SpeedButton19, SpeedButton20})
        reveal->SetVisible(!offline);
    // Courier pages open inside the program wherever its page engine is installed.
    if (qlk::shops::EmbeddedBrowserUsable()) EmbeddedCourierPages = 1;
}

void TForm7::SpeedButton3Click(TObject*) { Hide(); }
