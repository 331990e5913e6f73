/*
 * Builds the list operations of TStrings on a few virtual primitives, so a control that supplies
 * those gets appending, assigning, name lookup and the text forms with them. Replacing a whole
 * list runs BeginUpdate, Clear, a run of Add, then EndUpdate. TStringList keeps its texts in a
 * vector, throws for an index outside it, and calls OnChange after an item is set, inserted or
 * deleted and after a sort.
 */
#include "platform/text/Classes.h"

#include <algorithm>

#include "platform/text/SysUtils.h"

void ThrowListIndexError(int index) { throw Exception("List index out of bounds (" + std::to_string(index) + ")"); }

int TStrings::Add(const std::string& value) {
    Insert(Count(), value);
    return Count() - 1;
}

void TStrings::AddStrings(const TStrings& other) {
    for (int i = 0; i < other.Count(); ++i) Add(other.Strings(i));
}

void TStrings::Assign(const TStrings& other) {
    // Clear would empty the source before it is copied.
    if (&other == this) return;
    BeginUpdate();
    Clear();
    AddStrings(other);
    EndUpdate();
}

void TStrings::Assign(const std::vector<std::string>& values) {
    BeginUpdate();
    Clear();
    for (const auto& v : values) Add(v);
    EndUpdate();
}

int TStrings::IndexOf(const std::string& value) const {
    for (int i = 0; i < Count(); ++i)
        if (Strings(i) == value) return i;
    return -1;
}

std::string TStrings::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) out += Strings(i) + "\r\n";
    return out;
}

// "a\r\n\r\nb" gives a, an empty text and b; a line end that closes the text adds no empty item
// after it.
void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = text.size();
        Add(std::string(text.substr(i, end - i)));
        i = end;
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    EndUpdate();
}

// An empty item is written as "" so that it still counts when read back, and quotes inside an item
// are doubled: a"b becomes "a""b".
std::string TStrings::CommaText() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        std::string s = Strings(i);
        if (i) out += ',';
        if (s.find_first_of(" ,\"") != std::string::npos || s.empty())
            out += '"' + StringReplace(s, "\"", "\"\"") + '"';
        else
            out += s;
    }
    return out;
}

// Blanks separate items as commas do: a b,,c gives a, b, an empty item and c. A comma at the very
// end adds none, and a quote never closed takes the rest of the text.
void TStrings::SetCommaText(std::string_view text) {
    BeginUpdate();
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        if (i >= text.size()) break;
        std::string item;
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    item += text[i];
                }
            }
        } else {
            while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ') item += text[i++];
        }
        Add(item);
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        if (i < text.size() && text[i] == ',') ++i;
    }
    EndUpdate();
}

std::string TStrings::Names(int index) const {
    std::string s = Strings(index);
    std::size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const {
    // Names gives an empty text for a line without '=' too; the second test keeps such a line from
    // matching an empty name.
    for (int i = 0; i < Count(); ++i)
        if (LowerCase(Names(i)) == LowerCase(name) && Strings(i).find('=') != std::string::npos) return i;
    return -1;
}

std::string TStrings::Values(const std::string& name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : Strings(i).substr(name.size() + 1);
}

// An empty value removes the first line of that name; any other rewrites that line whole, the name
// spelled as given here.
void TStrings::SetValues(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(name + "=" + value);
    } else {
        SetStrings(i, name + "=" + value);
    }
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> out;
    out.reserve(Count());
    for (int i = 0; i < Count(); ++i) out.push_back(Strings(i));
    return out;
}

std::string TStringList::Strings(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return items_[index];
}

void TStringList::SetStrings(int index, const std::string& value) {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    items_[index] = value;
    Changed();
}

void TStringList::Insert(int index, const std::string& value) {
    // Count() itself is allowed here: TStrings::Add appends with it.
    if (index < 0 || index > Count()) ThrowListIndexError(index);
    items_.insert(items_.begin() + index, value);
    Changed();
}

int TStringList::Add(const std::string& value) {
    if (!sorted_) return TStrings::Add(value);
    // Lands after equal items, which are kept: b added to a, b, b, c gets index 3.
    auto at = std::upper_bound(items_.begin(), items_.end(), value);
    // Taken before the insert, which may invalidate the iterator.
    int index = static_cast<int>(at - items_.begin());
    items_.insert(at, value);
    Changed();
    return index;
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    items_.erase(items_.begin() + index);
    Changed();
}

int TStringList::IndexOf(const std::string& value) const {
    auto at = std::find(items_.begin(), items_.end(), value);
    return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
}

// Sorting at once gives Add the ordered vector its binary search needs; switching off leaves the
// order as it is.
void TStringList::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted) Sort();
}

void TStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end());
    Changed();
}

void TStringList::Changed() {
    // Calling an empty std::function would throw.
    if (OnChange) OnChange(this);
}
