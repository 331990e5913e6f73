#include "platform/vcl/Graphics.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "platform/image/Picture.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Controls.h"

TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

namespace qlk::vcl {

QColor ToQColor(TColor color) {
    if (color == clNone || color == clDefault) return {};
    if (static_cast<std::uint32_t>(color) & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (color) {
        case clWindow: return palette.color(QPalette::Base);
        case clWindowText:
        case clBtnText: return palette.color(QPalette::WindowText);
        case clHighlight: return palette.color(QPalette::Highlight);
        case clHighlightText: return palette.color(QPalette::HighlightedText);
        case clBtnShadow: return palette.color(QPalette::Mid);
        case clGrayText: return palette.color(QPalette::Disabled, QPalette::Text);
        case clInfoBk: return palette.color(QPalette::ToolTipBase);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace qlk::vcl

using qlk::vcl::ToQColor;

void TFont::Assign(const TFont& other) {
    color_ = other.color_;
    style_ = other.style_;
    size_ = other.size_;
    name_ = other.name_;
    Changed();
}

QFont TFont::ToQFont(const QFont& base) const {
    QFont f = base;
    if (!name_.empty()) f.setFamily(QString::fromStdString(name_));
    if (size_ > 0) f.setPointSize(size_);
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    return f;
}

namespace {
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
}  // namespace

void TCanvas::Paint(const std::function<void(QPainter&)>& fn) {
    if (target_->isNull()) return;
    {
        QPainter p(target_);
        fn(p);
    }
    if (changed_) changed_();
}

void TCanvas::FillRect(const TRect& r) {
    if (brush_.Style == bsClear) return;
    Paint([&](QPainter& p) { p.fillRect(ToQRect(r), ToQColor(brush_.Color)); });
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Paint([&](QPainter& p) {
        p.setPen(QPen(ToQColor(pen_.Color), pen_.Width));
        if (brush_.Style == bsSolid) p.setBrush(ToQColor(brush_.Color));
        p.drawRect(left, top, right - left - 1, bottom - top - 1);
    });
}

void TCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
    Paint([&](QPainter& p) {
        p.setPen(QPen(ToQColor(pen_.Color), pen_.Width));
        p.drawLine(penX_, penY_, x, y);
    });
    MoveTo(x, y);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Paint([&](QPainter& p) {
        QFont f = font_.ToQFont(p.font());
        p.setFont(f);
        const QString s = QString::fromStdString(text);
        QFontMetrics m(f);
        if (brush_.Style == bsSolid)
            p.fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), ToQColor(brush_.Color));
        p.setPen(ToQColor(font_.Color() == clWindowText ? clBlack : font_.Color()));
        p.drawText(x, y + m.ascent(), s);
    });
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(font_.ToQFont(QApplication::font())).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(font_.ToQFont(QApplication::font())).height(); }

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
    if (!source || source->target_->isNull()) return;
    const QImage part = source->target_->copy(ToQRect(src));
    Paint([&](QPainter& p) { p.drawImage(ToQRect(dest), part); });
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    Paint([&](QPainter& p) { p.drawImage(x, y, graphic->Image()); });
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(ToQRect(dest), graphic->Image());
    });
}

TBitmap::TBitmap() : canvas_(&image_, [this] { Changed(); }) {}

void TBitmap::SetImage(QImage image) {
    image_ = std::move(image);
    if (!image_.isNull() && image_.format() != QImage::Format_ARGB32_Premultiplied &&
        image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    Changed();
}

void TBitmap::SetSize(int w, int h) {
    if (w == Width() && h == Height()) return;
    QImage sized(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    sized.fill(Qt::white);
    if (!image_.isNull() && !sized.isNull()) {
        QPainter p(&sized);
        p.drawImage(0, 0, image_);
    }
    image_ = sized;
    Changed();
}

void TBitmap::Assign(const TGraphic* other) { SetImage(other ? other->Image() : QImage()); }

void TBitmap::LoadFromFile(const std::string& fileName) { SetImage(LoadPictureFile(fileName)); }

void TBitmap::SaveToFile(const std::string& fileName) const {
    if (!image_.save(QString::fromStdString(fileName))) throw Exception("Cannot save the picture to " + fileName);
}

TPicture::TPicture() {
    bitmap_.OnChange = [this] {
        if (OnChange) OnChange();
    };
}

QImage LoadPictureFile(const std::string& fileName) { return qlk::image::LoadPicture(fileName); }
