#pragma once
// A list of same-sized pictures for buttons and menus.
#include <vector>

#include "platform/vcl/Controls.h"

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner) : TComponent(owner) {}
    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w; }
    int Height() const { return height_; }
    void SetHeight(int h) { height_ = h; }
    int Count() const { return static_cast<int>(images_.size()); }
    int Add(const TGraphic* image, const TGraphic* mask = nullptr);
    void Delete(int index);
    void Clear() { images_.clear(); }
    // Copies picture `index` into `target`; false when there is none.
    bool GetBitmap(int index, TBitmap* target) const;

private:
    int width_ = 16, height_ = 16;
    std::vector<QImage> images_;
};
