#pragma once
// What 增单, 确定 and 分单 of the manual order form decide before they write: the typed time and
// numbers, the lines a save writes, the parts a split makes and the rules each writer follows.
#include <optional>
#include <string>
#include <vector>

#include "contents/domain/Contents.h"
#include "entry/domain/ManualOrder.h"

namespace qlk::entry {

// The typed creation time ("/" and "." may separate the date's parts) in the stored form; nothing
// when it is no date and time.
std::optional<std::string> StoredOrderTime(const std::string& typed);

// The mobile field holds something other than one or more mobile numbers.
bool MobileDoubtful(const std::string& mobile);

// The insured value as a number, an empty field as 0; nothing when it is no number.
std::optional<double> InsuredValue(const std::string& typed);

// The goods name the form will carry once the first line has lent it its values.
std::string GoodsNameAfterFirstLine(const std::string& typed, const std::vector<OrderLine>& lines);

// Whether a save by the user (not `confirming`) of an opened order (`editing`) with this many
// goods lines makes a copy of it, an order of its own, rather than writing it back.
bool SaveCopiesOrder(bool editing, bool confirming, std::size_t lineCount);

// The goods fields as a save takes them (trimmed): each one left empty takes the first line's
// value, when the first line names its goods.
OrderLine WithFirstLinesGoods(OrderLine typed, const std::vector<OrderLine>& lines);

// The lines a save writes. A grid of one line or none writes what the goods fields show
// (`typed`), on the first line's row. A new order (`editing` false) and a copy (SaveCopiesOrder)
// are appended: their lines lose their row ids; otherwise the rows of the lines are updated in
// place.
std::vector<OrderLine> LinesToSave(std::vector<OrderLine> lines, OrderLine typed, bool editing, bool confirming);

// The package contents of a part's rows: its head row's text names every line of the part that
// is not refunded, its other rows carry none; 品名 and 规格 as the contents settings show them.
void ComposePartContents(OrderPart& part, const qlk::contents::ContentsOptions& options,
                         const qlk::contents::GoodsCatalogue& catalogue);

// Why 分单 cannot cut the ticked lines off: fewer than two lines, none ticked, or the head line
// ticked (it cannot leave its own order).
enum class SplitRefusal { TooFewLines, NothingTicked, HeadTicked };
std::optional<SplitRefusal> SplitRefusalOf(const std::vector<OrderLine>& lines);

// The order's lines in the part that stays under `stayingTid` and the part the ticked lines
// make under `cutOffTid`, each in list order.
std::vector<OrderPart> SplitParts(const std::vector<OrderLine>& lines, const std::string& stayingTid,
                                  const std::string& cutOffTid);

// The detailed address a split writes: without the region and street it repeats (each cut once,
// where it first stands); an empty address without a street is a full-width space.
std::string DetailWithoutRegion(const std::string& detail, const std::string& province, const std::string& city,
                                const std::string& district, const std::string& street);

// The rules of a save: `confirming` keeps the times of an order whose creation time the form does
// not offer (`timeOffered`).
RowRules SaveRules(bool recipientEdited, bool confirming, bool timeOffered);
// The rules of a split; `recipientChanged` as for a save.
RowRules SplitRules(bool timeOffered, bool recipientChanged);

}  // namespace qlk::entry
