#pragma once
// Conditions of the order searches, shared by the order page and the history page: number
// conditions, region lists, and the value the number picker composes. Every value the user typed
// stays a bound value of the condition.
#include <optional>
#include <string>

#include "platform/data/SqlFragment.h"

namespace qlk::orders {

// `value` as a condition on `column`: ">3", "=5", "15" (equal), ">=3", "<>4", or two bounds joined
// by "并且" (and) or "或者" (or), as ">10 并且 <20". Gives "(column>? and column<?)" and the like;
// none when the text is no such condition (a bound that is not a whole number of 32 bits, an
// unknown operator, empty parts).
std::optional<SqlFragment> NumberCondition(const SqlFragment& column, const std::string& value);

// The value box of the region searches: "包含-北京，天津" (include) or "不含-..." (exclude); any
// other text counts as a list to include.
struct RegionList {
    bool exclude = false;
    std::string names;  // the list without its prefix
};
RegionList ParseRegionList(const std::string& value);

// "到达省份": whether the first two characters of the order's province occur in the list.
SqlFragment ProvinceCondition(const std::string& value);
// "抵达区域": the same over province, city and district, and for inclusion also the town. Full-width
// commas of the list count as commas.
SqlFragment AreaCondition(const std::string& value);

// The number picker: an operator and a whole number, and optionally a second pair.
struct NumberBounds {
    std::string firstOperator;
    std::string first;
    bool withSecond = false;
    std::string secondOperator;
    std::string second;
};
// The value text the picker writes: ">5", ">5 并且 <10" (inside the range), "<5 或者 >10" (outside
// it), "=5 或者 =7"; none when the two operators make no range (the box keeps its text). Bounds that
// are not whole numbers compare as 0.
std::optional<std::string> ComposeNumberValue(const NumberBounds& bounds);
// Whether a bound typed into the picker is a whole number.
bool IsWholeNumber(const std::string& text);

}  // namespace qlk::orders
