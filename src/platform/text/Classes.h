#pragma once
// The root object and string lists of the form vocabulary; no Qt, so datasets can use them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A list of texts. Controls derive from it to show their items; TStringList keeps its own.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Strings(int index) const = 0;
    virtual void SetStrings(int index, const std::string& value) = 0;
    virtual void Insert(int index, const std::string& value) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    std::string operator[](int index) const { return Strings(index); }
    virtual int Add(const std::string& value);
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);
    void Assign(const std::vector<std::string>& values);
    virtual int IndexOf(const std::string& value) const;  // exact match, -1 when absent

    // Every line ended by CR LF; setting splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(std::string_view text);
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // "name=value" lines.
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    void SetValues(const std::string& name, const std::string& value);
    int IndexOfName(const std::string& name) const;

    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    std::vector<std::string> ToVector() const;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> items) : items_(std::move(items)) {}

    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Strings(int index) const override;
    void SetStrings(int index, const std::string& value) override;
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override { items_.clear(); }
    int Add(const std::string& value) override;
    int IndexOf(const std::string& value) const override;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    void Sort();

    TNotifyEvent OnChange;

private:
    void Changed();
    std::vector<std::string> items_;
    bool sorted_ = false;
};

// Raised for an index outside a list.
void ThrowListIndexError(int index);
