/*
 * Builds SQL text and the values for its marks together, so that the nth "?" outside quotes
 * belongs to the nth value. Joining appends both parts in the same order, and the like helpers
 * compose their conditions from such pieces. CountSqlMarks checks the pairing where a text and its
 * values are handed in together.
 */
#include "platform/data/SqlFragment.h"

#include "platform/data/DataSet.h"

SqlFragment::SqlFragment(std::string sqlText, std::vector<Variant> values)
    : text_(std::move(sqlText)), values_(std::move(values)) {
    if (CountSqlMarks(text_) != static_cast<int>(values_.size()))
        throw EDatabaseError("the statement piece has " + std::to_string(CountSqlMarks(text_)) + " marks for " +
                             std::to_string(values_.size()) + " values: " + text_.substr(0, 200));
}

SqlFragment SqlFragment::Value(Variant value) {
    // A literal takes the constructor that does not count marks; the checking one would throw
    // here, before the value is added.
    SqlFragment piece("?");
    piece.values_.push_back(std::move(value));
    return piece;
}

SqlFragment SqlFragment::ValueList(const std::vector<Variant>& values) {
    if (values.empty()) return "null";
    SqlFragment list;
    // Three values give "?,?,?" and keep their order.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) list += ",";
        list += Value(values[i]);
    }
    return list;
}

SqlFragment& SqlFragment::operator+=(const SqlFragment& more) {
    text_ += more.text_;
    values_.insert(values_.end(), more.values_.begin(), more.values_.end());
    return *this;
}

namespace {

// `text` as a like pattern that matches it literally, between `before` and `after` (wildcards).
SqlFragment LikeLiteral(const SqlFragment& expression, const char* before, const std::string& text, const char* after) {
    std::string pattern = before;
    for (char c : text) {
        // The backslash is escaped as well, being the escape character itself. A search for 50%
        // becomes %50\%% in SqlContains.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += after;
    return expression + " like " + SqlFragment::Value(pattern) + " escape '\\'";
}

}  // namespace

SqlFragment SqlContains(const SqlFragment& expression, const std::string& text) {
    return LikeLiteral(expression, "%", text, "%");
}

SqlFragment SqlStartsWith(const SqlFragment& expression, const std::string& text) {
    return LikeLiteral(expression, "", text, "%");
}

int CountSqlMarks(const std::string& sql) {
    int marks = 0;
    char quote = 0;
    for (char c : sql) {
        // A doubled quote closes the text and reopens it at once, so 'it''s ?' counts no mark.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '?') {
            ++marks;
        }
    }
    return marks;
}

std::ostream& operator<<(std::ostream& out, const SqlFragment& piece) {
    out << piece.Text() << " [";
    for (size_t i = 0; i < piece.Values().size(); ++i) out << (i ? ", " : "") << piece.Values()[i].ToString();
    return out << "]";
}
