/*
 * Turns the text of number and region searches into SQL conditions with bound values, and writes
 * such text for the number picker. NumberCondition splits its text at a connective and passes each
 * part to Bound; ComposeNumberValue produces text in that same syntax, so a change to operators or
 * connectives concerns both. Region searches strip the include or exclude prefix, build one test
 * per address column and join the tests.
 */
#include "orders/domain/SearchConditions.h"

#include <vector>

#include "platform/text/SysUtils.h"

namespace qlk::orders {

namespace {

// One bound: operator and number.
std::optional<SqlFragment> Bound(const SqlFragment& column, const std::string& text) {
    const std::string part = Trim(text);
    size_t length = 0;
    // The two-character operators come first: with ">" tried earlier, ">=3" would leave "=3",
    // which is no number.
    for (const char* op : {">=", "<=", "<>", ">", "<", "="})
        if (part.rfind(op, 0) == 0) {
            length = std::string(op).size();
            break;
        }
    const std::string op = length == 0 ? std::string("=") : part.substr(0, length);
    int number = 0;
    // The inner Trim allows "> 3". An operator alone or an empty text leaves nothing to convert
    // and gives no condition.
    if (!TryStrToInt(Trim(part.substr(length)), number)) return std::nullopt;
    return column + SqlFragment(op) + SqlFragment::Value(number);
}

// The order's `column` names a region of the list; an empty column names none.
SqlFragment RegionMatch(const RegionList& list, const char* column) {
    const SqlFragment name(column);
    // The usual roles are swapped: the list is the text searched and the column supplies the
    // pattern. A province 北京市 becomes '%北京%' and is found in "北京，天津". An empty column would become
    // '%%', which matches any list, so both forms below test for it first: exclusion keeps such an
    // order, inclusion drops it.
    const SqlFragment pattern = "'%'||substr(" + name + ",1,2)||'%'";
    if (list.exclude)
        return "(ifnull(" + name + ",'')='' or " + SqlFragment::Value(list.names) + " not like " + pattern + ")";
    return "(ifnull(" + name + ",'')<>'' and " + SqlFragment::Value(list.names) + " like " + pattern + ")";
}

SqlFragment Joined(const std::vector<SqlFragment>& parts, const char* connective) {
    // The brackets keep an "or" inside from mixing with conditions the caller adds around it.
    SqlFragment joined = "(";
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? SqlFragment(connective) : SqlFragment()) + parts[i];
    return joined + ")";
}

}  // namespace

std::optional<SqlFragment> NumberCondition(const SqlFragment& column, const std::string& value) {
    // Only the first connective counts, and "并且" wins over "或者".
    for (const auto& [word, connective] : {std::pair{"并且", " and "}, std::pair{"或者", " or "}}) {
        const size_t at = value.find(word);
        if (at == std::string::npos) continue;
        auto left = Bound(column, value.substr(0, at));
        // Skips the connective by its length in bytes, as find counts. A further connective stays
        // in this right part, so "1 或者 2 或者 3" fails as a number and gives no condition.
        auto right = Bound(column, value.substr(at + std::string(word).size()));
        if (!left || !right) return std::nullopt;
        return "(" + *left + connective + *right + ")";
    }
    auto only = Bound(column, value);
    if (!only) return std::nullopt;
    return "(" + *only + ")";
}

RegionList ParseRegionList(const std::string& value) {
    for (const auto& [prefix, exclude] : {std::pair{"包含-", false}, std::pair{"不含-", true}})
        if (value.rfind(prefix, 0) == 0) return {exclude, value.substr(std::string(prefix).size())};
    return {false, value};
}

SqlFragment ProvinceCondition(const std::string& value) { return RegionMatch(ParseRegionList(value), "省"); }

SqlFragment AreaCondition(const std::string& value) {
    RegionList list = ParseRegionList(value);
    list.names = StringReplace(list.names, "，", ",");
    // Exclusion needs every column to miss the list, hence "and"; for inclusion one hit is enough.
    if (list.exclude)
        return Joined({RegionMatch(list, "省"), RegionMatch(list, "城市"), RegionMatch(list, "区")}, " and ");
    return Joined(
        {RegionMatch(list, "省"), RegionMatch(list, "城市"), RegionMatch(list, "区"), RegionMatch(list, "town")},
        " or ");
}

bool IsWholeNumber(const std::string& text) {
    int number = 0;
    return TryStrToInt(text, number);
}

std::optional<std::string> ComposeNumberValue(const NumberBounds& b) {
    if (!b.withSecond) return b.firstOperator + b.first;
    const int first = StrToIntDef(b.first, 0);
    const int second = StrToIntDef(b.second, 0);
    auto joined = [&](const char* connective) {
        return b.firstOperator + b.first + connective + b.secondOperator + b.second;
    };
    const bool firstGreater = b.firstOperator.find('>') != std::string::npos;
    const bool firstLess = b.firstOperator.find('<') != std::string::npos;
    const bool secondGreater = b.secondOperator.find('>') != std::string::npos;
    const bool secondLess = b.secondOperator.find('<') != std::string::npos;
    if (b.firstOperator == "=" && b.secondOperator == "=") return joined(" 或者 ");
    // The bounds decide the connective: ">5" with "<10" is the range between them, while ">10"
    // with "<5" can only mean the two outer sides. Equal bounds give "或者" here and in the next
    // line, because no number is both above and below 5.
    if (firstGreater && secondLess) return joined(first < second ? " 并且 " : " 或者 ");
    if (firstLess && secondGreater) return joined(first <= second ? " 或者 " : " 并且 ");
    // Reached by pairs such as ">" with ">=", or "=" with ">", which enclose no range.
    return std::nullopt;
}

}  // namespace qlk::orders
