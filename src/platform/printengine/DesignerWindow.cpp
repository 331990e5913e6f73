#include "platform/printengine/DesignerWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/os/IniFiles.h"
#include "platform/printengine/PrintEngine.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::print {

namespace {

constexpr int kMargin = 20;    // canvas pixels around the page
constexpr int kHandle = 7;     // size of the resize handle
constexpr int kGridStep = 50;  // grid dots every 5 mm
constexpr int kSnapStep = 10;  // items snap to whole millimetres

class DesignCanvas : public QWidget {
public:
    explicit DesignCanvas(DesignerWindow* designer) : QWidget(nullptr), designer_(designer) {
        setObjectName("DesignCanvas");
        setMouseTracking(false);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        designer_->PaintCanvas(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) designer_->MousePress(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) designer_->MouseMove(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) designer_->MouseRelease();
    }

private:
    DesignerWindow* designer_;
};

const char* const kAlignCaptions[] = {"左对齐", "居中", "右对齐"};

QSpinBox* LengthBox(QWidget* parent, int low) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, kMaxPageLength);
    box->setSuffix(" ×0.1mm");
    return box;
}

}  // namespace

DesignerWindow::DesignerWindow(std::filesystem::path file, Template layout, PrintData sample)
    : QWidget(nullptr, Qt::Window), file_(std::move(file)), layout_(std::move(layout)), sample_(std::move(sample)) {
    setObjectName("PrintDesigner");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString("模板设计 - " + file_.filename().string()));
    resize(960, 760);

    TIniFile presets(DesignerSettingsFile().string());
    gridShow_ = presets.ReadString("DesignerForm", "GridShow", "0") == "1";
    gridAlign_ = presets.ReadString("DesignerForm", "GridAlign", "0") == "1";

    auto* layoutBox = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    struct Command {
        const char* name;
        const char* caption;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"AddText", "添加文字", [this] { AddText(); }},
        {"AddField", "添加字段",
         [this] {
             const QListWidgetItem* chosen = fields_->currentItem() ? fields_->currentItem() : fields_->item(0);
             AddField(chosen->data(Qt::UserRole).toString().toStdString());
         }},
        {"Delete", "删除", [this] { DeleteSelected(); }},
        {"Fields", "字段列表", [this] { fieldWindow_->setVisible(!fieldWindow_->isVisible()); }},
        {"Properties", "属性", [this] { inspector_->setVisible(!inspector_->isVisible()); }},
        {"ZoomIn", "放大", [this] { Zoom(1.25); }},
        {"ZoomOut", "缩小", [this] { Zoom(0.8); }},
        {"Save", "保存", [this] { Save(); }},
        {"Close", "关闭", [this] { close(); }},
    };
    for (const Command& command : commands) {
        auto* button = new QPushButton(command.caption, this);
        button->setObjectName(command.name);
        connect(button, &QPushButton::clicked, this, command.run);
        bar->addWidget(button);
    }
    bar->addStretch(1);
    layoutBox->addLayout(bar);
    canvas_ = new DesignCanvas(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(canvas_);
    scroll->setBackgroundRole(QPalette::Dark);
    layoutBox->addWidget(scroll, 1);

    BuildInspector(presets.ReadInteger("InspectorForm", "XPosition", 985),
                   presets.ReadInteger("InspectorForm", "YPosition", 165),
                   presets.ReadString("InspectorForm", "isVisible", "1") == "1");
    BuildFieldList(presets.ReadInteger("InsertFieldsForm", "XPosition", 985),
                   presets.ReadString("InsertFieldsForm", "isVisible", "0") == "1");
    FitCanvas();
    ShowProperties();
}

void DesignerWindow::FitCanvas() {
    canvas_->resize(static_cast<int>(layout_.PageWidth() * Scale()) + 2 * kMargin, CanvasHeight());
    canvas_->update();
}

void DesignerWindow::Zoom(double factor) {
    zoom_ = std::clamp(zoom_ * factor, 0.25, 4.0);
    FitCanvas();
}

void DesignerWindow::BuildInspector(int x, int y, bool visible) {
    inspector_ = new QWidget(this, Qt::Tool);
    inspector_->setObjectName("Inspector");
    inspector_->setWindowTitle("属性");
    auto* form = new QFormLayout(inspector_);
    text_ = new QLineEdit(inspector_);
    field_ = new QComboBox(inspector_);
    for (const FieldChoice& choice : FieldChoices())
        field_->addItem(QString("%1（%2）").arg(choice.caption, choice.field), QString(choice.field));
    font_ = new QLineEdit(inspector_);
    size_ = new QDoubleSpinBox(inspector_);
    size_->setRange(1, 200);
    size_->setDecimals(1);
    bold_ = new QCheckBox("粗体", inspector_);
    wrap_ = new QCheckBox("自动换行", inspector_);
    align_ = new QComboBox(inspector_);
    for (const char* caption : kAlignCaptions) align_->addItem(caption);
    x_ = LengthBox(inspector_, -kMaxPageLength);
    y_ = LengthBox(inspector_, -kMaxPageLength);
    w_ = LengthBox(inspector_, 1);
    h_ = LengthBox(inspector_, 1);
    form->addRow("文字", text_);
    form->addRow("字段", field_);
    form->addRow("字体", font_);
    form->addRow("字号", size_);
    form->addRow("", bold_);
    form->addRow("", wrap_);
    form->addRow("对齐", align_);
    form->addRow("左", x_);
    form->addRow("上", y_);
    form->addRow("宽", w_);
    form->addRow("高", h_);
    auto edit = [this](auto&& change) {
        return [this, change] {
            Item* item = SelectedItem();
            if (filling_ || !item) return;
            change(*item);
            Changed();
        };
    };
    connect(text_, &QLineEdit::textEdited, this, edit([this](Item& i) { i.text = text_->text().toStdString(); }));
    connect(field_, &QComboBox::activated, this, edit([this](Item& i) {
                if (i.type != ItemType::Text) i.field = field_->currentData().toString().toStdString();
            }));
    connect(font_, &QLineEdit::editingFinished, this, edit([this](Item& i) {
                if (!font_->text().trimmed().isEmpty()) i.font = font_->text().trimmed().toStdString();
            }));
    connect(size_, &QDoubleSpinBox::valueChanged, this, edit([this](Item& i) { i.size = size_->value(); }));
    connect(bold_, &QCheckBox::toggled, this, edit([this](Item& i) { i.bold = bold_->isChecked(); }));
    connect(wrap_, &QCheckBox::toggled, this, edit([this](Item& i) { i.wrap = wrap_->isChecked(); }));
    connect(align_, &QComboBox::activated, this,
            edit([this](Item& i) { i.align = static_cast<Align>(align_->currentIndex()); }));
    connect(x_, &QSpinBox::valueChanged, this, edit([this](Item& i) { i.x = x_->value(); }));
    connect(y_, &QSpinBox::valueChanged, this, edit([this](Item& i) { i.y = y_->value(); }));
    connect(w_, &QSpinBox::valueChanged, this, edit([this](Item& i) { i.w = w_->value(); }));
    connect(h_, &QSpinBox::valueChanged, this, edit([this](Item& i) { i.h = h_->value(); }));
    inspector_->move(x, y);
    inspector_->setVisible(visible);
}

void DesignerWindow::BuildFieldList(int x, bool visible) {
    fieldWindow_ = new QWidget(this, Qt::Tool);
    fieldWindow_->setObjectName("InsertFields");
    fieldWindow_->setWindowTitle("插入字段");
    auto* box = new QVBoxLayout(fieldWindow_);
    fields_ = new QListWidget(fieldWindow_);
    for (const FieldChoice& choice : FieldChoices()) {
        auto* entry = new QListWidgetItem(QString::fromUtf8(choice.caption), fields_);
        entry->setData(Qt::UserRole, QString(choice.field));
    }
    box->addWidget(fields_);
    connect(fields_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* entry) { AddField(entry->data(Qt::UserRole).toString().toStdString()); });
    fieldWindow_->resize(200, 420);
    fieldWindow_->move(x, 165 + 420);
    fieldWindow_->setVisible(visible);
}

double DesignerWindow::Scale() const { return zoom_ * std::max(canvas_ ? canvas_->logicalDpiX() : 96, 1) / 254.0; }

int DesignerWindow::BandTop(const Band& band) const {
    if (band.kind == BandKind::Page) return 0;
    int top = layout_.flowTop;
    for (BandKind before : {BandKind::Header, BandKind::Detail, BandKind::Footer}) {
        if (before == band.kind) return top;
        if (const Band* other = layout_.Find(before)) top += other->height;
    }
    return top;
}

int DesignerWindow::CanvasHeight() const {
    int bottom = layout_.PageHeight();
    for (const Band& band : layout_.bands) bottom = std::max(bottom, BandTop(band) + band.height);
    return static_cast<int>(bottom * Scale()) + 2 * kMargin;
}

void DesignerWindow::Select(ItemRef item) {
    selected_ = item;
    ShowProperties();
    canvas_->update();
}

QRect DesignerWindow::ItemRectOnCanvas(ItemRef ref) const {
    if (!ref.Valid()) return {};
    const Band& band = layout_.bands.at(ref.band);
    const Item& item = band.items.at(ref.item);
    const double k = Scale();
    return QRectF(kMargin + item.x * k, kMargin + (BandTop(band) + item.y) * k, item.w * k, item.h * k)
        .normalized()
        .toRect();
}

Item* DesignerWindow::SelectedItem() {
    if (!selected_.Valid()) return nullptr;
    return &layout_.bands.at(selected_.band).items.at(selected_.item);
}

std::string DesignerWindow::DisplayText(const Item& item, int line) const {
    const std::string value = ItemText(item, sample_, line, 1, 1);
    if (!value.empty() || item.type == ItemType::Text) return value;
    for (const FieldChoice& choice : FieldChoices())
        if (item.field == choice.field) return std::string("[") + choice.caption + "]";
    return "[" + item.field + "]";
}

void DesignerWindow::PaintCanvas(QPainter& painter) {
    const double k = Scale();
    painter.fillRect(canvas_->rect(), QColor(0x80, 0x80, 0x80));
    const QRectF page(kMargin, kMargin, layout_.PageWidth() * k, layout_.PageHeight() * k);
    painter.fillRect(page, Qt::white);
    if (gridShow_) {
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        for (int x = 0; x <= layout_.PageWidth(); x += kGridStep)
            for (int y = 0; y <= layout_.PageHeight(); y += kGridStep)
                painter.drawPoint(QPointF(kMargin + x * k, kMargin + y * k));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Band& band : layout_.bands) {
        const int top = BandTop(band);
        if (band.kind != BandKind::Page) {
            painter.setPen(QPen(QColor(0x30, 0x70, 0xC0), 1, Qt::DashLine));
            const double y = kMargin + (top + band.height) * k;
            painter.drawLine(QPointF(kMargin, y), QPointF(kMargin + layout_.PageWidth() * k, y));
            painter.setFont(QFont("SimSun", 8));
            painter.drawText(QPointF(kMargin + 2, y - 3), BandCaption(band.kind));
        }
        const int line = band.kind == BandKind::Detail ? 0 : -1;
        for (const Item& item : band.items) {
            const QRectF box =
                QRectF(kMargin + item.x * k, kMargin + (top + item.y) * k, item.w * k, item.h * k).normalized();
            if (item.type == ItemType::Barcode && ItemText(item, sample_, line, 1, 1).empty()) {
                painter.setPen(Qt::black);
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter, "[条码]");
                continue;
            }
            DrawItem(painter, item, box, k, item.HasText() ? DisplayText(item, line) : std::string());
            if (item.HasText()) {
                painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DotLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
        }
    }
    if (selected_.Valid()) {
        const QRect box = ItemRectOnCanvas(selected_);
        painter.setPen(QPen(QColor(0x10, 0x60, 0xE0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.fillRect(QRect(box.bottomRight() - QPoint(kHandle - 1, kHandle - 1), QSize(kHandle, kHandle)),
                         QColor(0x10, 0x60, 0xE0));
    }
}

DesignerWindow::ItemRef DesignerWindow::ItemAt(const QPoint& at) const {
    constexpr int kNear = 4;
    // Texts first; frames and rules only where their strokes are, so the items they surround
    // stay within reach.
    for (const bool strokes : {false, true})
        for (int b = static_cast<int>(layout_.bands.size()) - 1; b >= 0; --b)
            for (int i = static_cast<int>(layout_.bands[b].items.size()) - 1; i >= 0; --i) {
                const Item& item = layout_.bands[b].items[i];
                if (item.HasText() == strokes) continue;
                const QRect box = ItemRectOnCanvas({b, i});
                if (!box.adjusted(-kNear, -kNear, kNear, kNear).contains(at)) continue;
                if (item.type == ItemType::Box && box.adjusted(kNear, kNear, -kNear, -kNear).contains(at)) continue;
                if (item.type == ItemType::Line) {
                    const QRectF rect = ItemRectOnCanvas({b, i});
                    const QLineF stroke = (item.w < 0) == (item.h < 0) ? QLineF(rect.topLeft(), rect.bottomRight())
                                                                       : QLineF(rect.bottomLeft(), rect.topRight());
                    const QPointF d = stroke.p2() - stroke.p1();
                    const double length = std::hypot(d.x(), d.y());
                    const double distance =
                        length < 1
                            ? QLineF(stroke.p1(), at).length()
                            : std::fabs(d.y() * (at.x() - stroke.p1().x()) - d.x() * (at.y() - stroke.p1().y())) /
                                  length;
                    if (distance > kNear) continue;
                }
                return {b, i};
            }
    return {};
}

void DesignerWindow::MousePress(const QPoint& at) {
    drag_ = Drag::None;
    if (selected_.Valid()) {
        const QRect box = ItemRectOnCanvas(selected_);
        if (QRect(box.bottomRight() - QPoint(kHandle, kHandle), QSize(kHandle * 2, kHandle * 2)).contains(at))
            drag_ = Drag::Resize;
    }
    if (drag_ == Drag::None) {
        Select(ItemAt(at));
        if (selected_.Valid()) drag_ = Drag::Move;
    }
    if (drag_ != Drag::None) {
        pressedAt_ = at;
        pressedItem_ = *SelectedItem();
    }
}

int DesignerWindow::Snap(int value) const {
    if (!gridAlign_) return value;
    return static_cast<int>(std::lround(value / static_cast<double>(kSnapStep))) * kSnapStep;
}

void DesignerWindow::MouseMove(const QPoint& at) {
    Item* item = SelectedItem();
    if (drag_ == Drag::None || !item) return;
    const double k = Scale();
    const int dx = static_cast<int>(std::lround((at.x() - pressedAt_.x()) / k));
    const int dy = static_cast<int>(std::lround((at.y() - pressedAt_.y()) / k));
    Item moved = *item;
    if (drag_ == Drag::Move) {
        moved.x = Snap(pressedItem_.x + dx);
        moved.y = Snap(pressedItem_.y + dy);
    } else {
        const int low = item->type == ItemType::Line ? -kMaxPageLength : 1;
        moved.w = std::max(low, Snap(pressedItem_.x + pressedItem_.w + dx) - pressedItem_.x);
        moved.h = std::max(low, Snap(pressedItem_.y + pressedItem_.h + dy) - pressedItem_.y);
        if (item->type == ItemType::Line && moved.w == 0 && moved.h == 0) moved.w = 1;
    }
    if (moved.x == item->x && moved.y == item->y && moved.w == item->w && moved.h == item->h) return;
    *item = moved;
    Changed();
}

void DesignerWindow::MouseRelease() {
    drag_ = Drag::None;
    ShowProperties();
}

void DesignerWindow::AddItem(Item item) {
    if (layout_.bands.empty()) layout_.bands.push_back({BandKind::Page, layout_.PageHeight(), {}});
    const int band = selected_.Valid() ? selected_.band : 0;
    if (layout_.bands[band].items.size() >= kMaxItems) return;
    layout_.bands[band].items.push_back(std::move(item));
    selected_ = {band, static_cast<int>(layout_.bands[band].items.size()) - 1};
    Changed();
}

void DesignerWindow::AddText() {
    Item item;
    item.type = ItemType::Text;
    item.x = item.y = 50;
    item.w = 300;
    item.h = 60;
    item.text = "文字";
    AddItem(std::move(item));
}

void DesignerWindow::AddField(const std::string& field) {
    if (!KnownField(field)) return;
    Item item;
    item.type = ItemType::Field;
    item.x = item.y = 50;
    item.w = 500;
    item.h = 60;
    item.field = field;
    AddItem(std::move(item));
}

void DesignerWindow::DeleteSelected() {
    if (!selected_.Valid()) return;
    auto& items = layout_.bands.at(selected_.band).items;
    items.erase(items.begin() + selected_.item);
    selected_ = {};
    Changed();
}

void DesignerWindow::Changed() {
    modified_ = true;
    setWindowTitle(QString::fromStdString("模板设计 - " + file_.filename().string() + " *"));
    FitCanvas();
    if (drag_ == Drag::None) ShowProperties();
}

void DesignerWindow::ShowProperties() {
    filling_ = true;
    const Item* item = SelectedItem();
    for (QWidget* control :
         std::initializer_list<QWidget*>{text_, field_, font_, size_, bold_, wrap_, align_, x_, y_, w_, h_})
        control->setEnabled(item != nullptr);
    if (item) {
        text_->setText(QString::fromStdString(item->text));
        text_->setEnabled(item->type != ItemType::Field && item->HasText());
        field_->setEnabled(item->type != ItemType::Text && item->HasText());
        const int index = field_->findData(QString::fromStdString(item->field));
        field_->setCurrentIndex(index);
        font_->setText(QString::fromStdString(item->font));
        size_->setValue(item->size);
        bold_->setChecked(item->bold);
        wrap_->setChecked(item->wrap);
        align_->setCurrentIndex(static_cast<int>(item->align));
        x_->setValue(item->x);
        y_->setValue(item->y);
        w_->setMinimum(item->type == ItemType::Line ? -kMaxPageLength : 1);
        h_->setMinimum(w_->minimum());
        w_->setValue(item->w);
        h_->setValue(item->h);
        for (QWidget* control : std::initializer_list<QWidget*>{font_, size_, bold_, wrap_, align_})
            control->setEnabled(item->HasText() && item->type != ItemType::Barcode);
    }
    filling_ = false;
}

bool DesignerWindow::Save() {
    try {
        SaveTemplate(layout_, file_);
    } catch (const ETemplateError& e) {  // SaveTemplate has logged the cause
        ShowMessage(e.what());
        return false;
    }
    modified_ = false;
    setWindowTitle(QString::fromStdString("模板设计 - " + file_.filename().string()));
    return true;
}

bool DesignerWindow::CloseAsked() {
    if (!modified_) return true;
    const int answer = qlk::vcl::Dialogs().Message({"模板已修改，是否保存？", "提示", MB_YESNOCANCEL});
    if (answer == IDYES) return Save();
    if (answer == IDNO) {
        modified_ = false;
        return true;
    }
    return false;
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
    if (CloseAsked())
        event->accept();
    else
        event->ignore();
}

void DesignerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qlk::print
