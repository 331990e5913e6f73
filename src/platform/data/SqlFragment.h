#pragma once
// A piece of SQL text with the values of its "?" marks carried beside it. Pieces compose with
// "+", and the values follow their marks, so a statement assembled from many pieces still binds
// every value and never holds one in its text.
#include <ostream>
#include <string>
#include <vector>

#include "platform/data/Variant.h"

class SqlFragment {
public:
    SqlFragment() = default;
    // Statement text written in the code; it carries no values.
    SqlFragment(const char* sqlText) : text_(sqlText) {}
    // Text whose "?" marks take `values` in order. Raises EDatabaseError when the counts differ.
    explicit SqlFragment(std::string sqlText, std::vector<Variant> values = {});

    // One "?" bound to `value`.
    static SqlFragment Value(Variant value);
    // "?, ?, ..." bound to `values`; "null" for none, so "x in (...)" stays valid and matches nothing.
    static SqlFragment ValueList(const std::vector<Variant>& values);

    const std::string& Text() const { return text_; }
    const std::vector<Variant>& Values() const { return values_; }
    bool Empty() const { return text_.empty(); }

    SqlFragment& operator+=(const SqlFragment& more);
    friend SqlFragment operator+(SqlFragment left, const SqlFragment& right) { return left += right; }
    friend bool operator==(const SqlFragment&, const SqlFragment&) = default;

private:
    std::string text_;
    std::vector<Variant> values_;
};

// The text followed by its values, for test reports and debugging.
std::ostream& operator<<(std::ostream& out, const SqlFragment& piece);

// `expression` + " like ? escape '\'" matching every text that holds `text` as it stands: a "%"
// or "_" the user typed is looked for, not taken as a wildcard.
SqlFragment SqlContains(const SqlFragment& expression, const std::string& text);
// The same for every text that starts with `text`.
SqlFragment SqlStartsWith(const SqlFragment& expression, const std::string& text);

// The "?" marks of `sql` outside quoted texts and names.
int CountSqlMarks(const std::string& sql);
