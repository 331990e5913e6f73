#include "platform/vcl/ItemList.h"

#include <algorithm>

namespace qlk::vcl {

void ItemList::Check(int index, int size) const {
    if (index < 0 || index >= size) ThrowListIndexError(index);
}

std::string ItemList::Strings(int index) const {
    Check(index, Count());
    return items_[index];
}

void ItemList::SetStrings(int index, const std::string& value) {
    Check(index, Count());
    items_[index] = value;
    if (refilling_) return;
    if (hooks_.changed) hooks_.changed(index, value);
}

void ItemList::Insert(int index, const std::string& value) {
    Check(index, Count() + 1);
    items_.insert(items_.begin() + index, value);
    if (refilling_) return;
    if (hooks_.inserted) hooks_.inserted(index, value);
}

int ItemList::Add(const std::string& value) {
    if (!sorted_) return TStrings::Add(value);
    const int index = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), value) - items_.begin());
    Insert(index, value);
    return index;
}

void ItemList::Delete(int index) {
    Check(index, Count());
    items_.erase(items_.begin() + index);
    if (refilling_) return;
    if (hooks_.deleted) hooks_.deleted(index);
}

void ItemList::Clear() {
    items_.clear();
    if (updating_ > 0 && hooks_.refilled) {
        refilling_ = true;
        return;
    }
    if (hooks_.cleared) hooks_.cleared();
}

void ItemList::EndUpdate() {
    if (updating_ == 0 || --updating_ > 0 || !refilling_) return;
    refilling_ = false;
    hooks_.refilled();
}

void ItemList::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (!sorted) return;
    std::vector<std::string> all = items_;
    std::stable_sort(all.begin(), all.end());
    BeginUpdate();
    Clear();
    for (const auto& s : all) TStrings::Add(s);
    EndUpdate();
}

}  // namespace qlk::vcl
