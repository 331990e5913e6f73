#pragma once
// The item lists of list-showing controls: a string list that tells its control every change.
#include <functional>
#include <string>
#include <vector>

#include "platform/text/Classes.h"

namespace qlk::vcl {

class ItemList : public TStrings {
public:
    struct Hooks {
        std::function<void(int index, const std::string& value)> inserted;
        std::function<void(int index)> deleted;
        std::function<void(int index, const std::string& value)> changed;
        std::function<void()> cleared;
        // The list was cleared and refilled within one update: the control takes all items at once.
        std::function<void()> refilled;
    };
    explicit ItemList(Hooks hooks) : hooks_(std::move(hooks)) {}

    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Strings(int index) const override;
    void SetStrings(int index, const std::string& value) override;
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const std::string& value) override;
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    const std::vector<std::string>& Items() const { return items_; }
    void BeginUpdate() override { ++updating_; }
    void EndUpdate() override;

private:
    void Check(int index, int size) const;
    Hooks hooks_;
    std::vector<std::string> items_;
    bool sorted_ = false;
    int updating_ = 0;
    bool refilling_ = false;
};

}  // namespace qlk::vcl
