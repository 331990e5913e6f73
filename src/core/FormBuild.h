#pragma once
// Control creation in the form constructors: each control gets its name (tests and tools find
// it by that) and its 96-dpi design bounds scaled to the screen.
#include <string>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace qlk::core {

template <typename T>
T* Place(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
    T* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(TCustomForm::s(left), TCustomForm::s(top), TCustomForm::s(width), TCustomForm::s(height));
    return control;
}

template <typename T>
T* PlaceCaptioned(TComponent* owner, TWinControl* parent, const char* name, const std::string& caption, int left,
                  int top, int width, int height) {
    T* control = Place<T>(owner, parent, name, left, top, width, height);
    control->SetCaption(caption);
    return control;
}

// A control that is present for the code but hidden, as the design keeps it.
template <typename T>
T* PlaceHidden(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
    T* control = Place<T>(owner, parent, name, left, top, width, height);
    control->SetVisible(false);
    return control;
}

// Label and field pairs in columns of one width: each label, named after its field + "Label",
// stands left of its field, which spans one or more columns.
class FieldGrid {
public:
    FieldGrid(TComponent* owner, TWinControl* parent, int left, int top, int columnWidth, int rowHeight, int labelWidth)
        : owner_(owner),
          parent_(parent),
          left_(left),
          top_(top),
          column_(columnWidth),
          row_(rowHeight),
          label_(labelWidth) {}
    template <typename T>
    void Add(T*& control, const char* name, const std::string& caption, int column, int row, int span = 1) {
        const int left = left_ + column * column_, top = top_ + row * row_;
        PlaceCaptioned<TLabel>(owner_, parent_, (std::string(name) + "Label").c_str(), caption, left, top + 4, label_,
                               16);
        control = Place<T>(owner_, parent_, name, left + label_, top, span * column_ - label_ - 8, 24);
    }

private:
    TComponent* owner_;
    TWinControl* parent_;
    int left_, top_, column_, row_, label_;
};

// A component without a place on the window (timers).
template <typename T>
T* Make(TComponent* owner, const char* name) {
    T* component = new T(owner);
    component->SetName(name);
    return component;
}

inline TTabSheet* AddPage(TComponent* owner, TPageControl* pages, const char* name, const char* caption) {
    auto* sheet = new TTabSheet(owner);
    sheet->SetName(name);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    return sheet;
}

// The colour of the borderless windows' title bars.
inline constexpr TColor kTitleBarColor = 15983068;

inline void PaintTitleBar(TImage* bar) {
    TCanvas* canvas = bar->Canvas();
    canvas->Brush()->Color = kTitleBarColor;
    canvas->FillRect(Rect(0, 0, bar->Width(), bar->Height()));
}

// A borderless window's title bar: a left press drags the window as a caption would.
inline void DragByTitleBar(TCustomForm& form, TMouseButton button) {
    if (button != mbLeft) return;
    ReleaseCapture();
    form.StartSystemMove();
}

// The form's design client size scaled to the screen.
inline void SetDesignSize(TCustomForm* form, int width, int height) {
    form->SetClientWidth(TCustomForm::s(width));
    form->SetClientHeight(TCustomForm::s(height));
}

}  // namespace qlk::core
