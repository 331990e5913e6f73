#pragma once
// Value lists that the search bars of the order page and the history page share.
#include <optional>
#include <string>
#include <vector>

class TForm1;
class TADOConnection;
class TComboBox;
class TEdit;
class TCheckBox;

namespace qlk::orders {

// "全部", then the account name of every shop of the shop list in its order; the list's current
// row stays.
std::vector<std::string> ShopNames(TForm1& form);

// "全部", then one entry per express-template tab: the courier group, or for freight and parcel
// services the tab's own name, with the same courier's earlier tabs then named in full. The
// current express template stays.
std::vector<std::string> CourierClasses(TForm1& form);

// The couriers a buyer message may ask for, one per template with a tab: "含" + the courier
// group, EMS and the postal service with their usual other words.
std::vector<std::string> MessageCourierEntries(TADOConnection& orders);
// The value an entry of that list puts into the search: the entry without its "含".
std::string PickedCourier(const std::string& entry);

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
