#pragma once
// The number panels that the search bars of the order page and the history page share; their
// value lists are orders/domain/ValueLists.h.
#include <optional>
#include <string>
#include <vector>

#include "orders/domain/ValueLists.h"

class TComboBox;
class TEdit;
class TCheckBox;

namespace qlk::orders {

// The controls of a number panel: an operator and a bound, and a second pair behind its box.
struct NumberPanel {
    TComboBox* firstOperator;
    TEdit* first;
    TCheckBox* withSecond;
    TComboBox* secondOperator;
    TEdit* second;
};
// The second pair follows its box: usable while it is ticked, emptied and disabled when not.
void FollowSecondBoundBox(const NumberPanel& panel);
// The condition text the panel composes, after saying so for each bound that is no whole number;
// none when the two operators make no range.
std::optional<std::string> NumberPanelValue(const NumberPanel& panel);

}  // namespace qlk::orders
