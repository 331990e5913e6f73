#include "platform/vcl/ImgList.h"

int TImageList::Add(const TGraphic* image, const TGraphic*) {
    QImage copy = image && !image->Empty() ? image->Image() : QImage();
    if (!copy.isNull() && (copy.width() != width_ || copy.height() != height_))
        copy = copy.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    images_.push_back(copy);
    return Count() - 1;
}

void TImageList::Delete(int index) {
    if (index >= 0 && index < Count()) images_.erase(images_.begin() + index);
}

bool TImageList::GetBitmap(int index, TBitmap* target) const {
    if (index < 0 || index >= Count() || !target) return false;
    target->SetImage(images_[index]);
    return true;
}
