#pragma once
// Colours, fonts, pictures and the canvas that draws on them.
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/text/Classes.h"

class QColor;
class QFont;
class QPainter;

struct TPoint {
    int X = 0;
    int Y = 0;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
inline TRect Rect(int l, int t, int r, int b) { return {l, t, r, b}; }

// 0x00BBGGRR; values with the top byte 0x80 name system colours, 0x1FFFFFFF-style values are none.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                        clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                        clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                        clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
inline constexpr TColor clScrollBar = static_cast<TColor>(0x80000000), clBackground = static_cast<TColor>(0x80000001),
                        clWindow = static_cast<TColor>(0x80000005), clWindowText = static_cast<TColor>(0x80000008),
                        clHighlight = static_cast<TColor>(0x8000000D),
                        clHighlightText = static_cast<TColor>(0x8000000E), clBtnFace = static_cast<TColor>(0x8000000F),
                        clBtnShadow = static_cast<TColor>(0x80000010), clGrayText = static_cast<TColor>(0x80000011),
                        clBtnText = static_cast<TColor>(0x80000012), clInfoBk = static_cast<TColor>(0x80000018);
inline constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

TColor RGB(int r, int g, int b);

namespace qlk::vcl {
QColor ToQColor(TColor color);
}

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class TFont : public TObject {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c) {
        color_ = c;
        Changed();
    }
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s) {
        style_ = s;
        Changed();
    }
    int Size() const { return size_; }  // points; 0 keeps the platform's default
    void SetSize(int points) {
        size_ = points;
        Changed();
    }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) {
        name_ = n;
        Changed();
    }
    void Assign(const TFont& other);
    QFont ToQFont(const QFont& base) const;

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    int size_ = 0;
    std::string name_;
};

enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

class TGraphic;

// Draws on a QImage owned by a bitmap.
class TCanvas : public TObject {
public:
    explicit TCanvas(QImage* target, std::function<void()> changed) : target_(target), changed_(std::move(changed)) {}

    TBrush* Brush() { return &brush_; }
    TPen* Pen() { return &pen_; }
    TFont* Font() { return &font_; }

    void FillRect(const TRect& r);
    void Rectangle(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
    void Draw(int x, int y, const TGraphic* graphic);
    void StretchDraw(const TRect& dest, const TGraphic* graphic);
    QImage* Image() const { return target_; }

private:
    void Paint(const std::function<void(QPainter&)>& fn);
    QImage* target_;
    std::function<void()> changed_;
    TBrush brush_;
    TPen pen_;
    TFont font_;
    int penX_ = 0, penY_ = 0;
};

class TGraphic : public TObject {
public:
    virtual const QImage& Image() const = 0;
    int Width() const { return Image().width(); }
    int Height() const { return Image().height(); }
    bool Empty() const { return Image().isNull(); }
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    const QImage& Image() const override { return image_; }
    void SetImage(QImage image);
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    void SetSize(int w, int h);
    TCanvas* Canvas() { return &canvas_; }
    void Assign(const TGraphic* other);
    // Any picture format Qt reads; raises qlk::image::PictureError on unreadable files.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    QImage image_;
    TCanvas canvas_;
};

using TJPEGImage = TBitmap;
using TPngImage = TBitmap;

class TPicture : public TObject {
public:
    TPicture();
    TBitmap* Bitmap() { return &bitmap_; }
    const TGraphic* Graphic() const { return &bitmap_; }
    void SetGraphic(const TGraphic* g) { bitmap_.Assign(g); }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
    void LoadFromFile(const std::string& fileName) { bitmap_.LoadFromFile(fileName); }
    void SaveToFile(const std::string& fileName) const { bitmap_.SaveToFile(fileName); }
    void Assign(const TPicture* other) { bitmap_.Assign(other ? other->Graphic() : nullptr); }

    std::function<void()> OnChange;

private:
    TBitmap bitmap_;
};

// Reads a picture file the way TPicture does.
QImage LoadPictureFile(const std::string& fileName);
