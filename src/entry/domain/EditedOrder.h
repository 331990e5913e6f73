#pragma once
// An order of the list opened in the manual order form for editing: its head row and its goods
// lines, and the goods table (itemp) the form's lines grid shows.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::entry {

// One goods line of itemp: values by column.
using LineValues = std::vector<std::pair<std::string, Variant>>;

struct EditedOrder {
    long long id = 0;  // the head row's
    // Every column of the head row as text.
    std::map<std::string, std::string> head;
    // The order's lines, head line first, as itemp takes them (with their row ids).
    std::vector<LineValues> lines;

    const std::string& Text(const std::string& column) const;
};

// The order the list row (`listedId`, `tid`, `listedGid`) belongs to. A listed head row is read
// by its id; a row merged under its head (gid 2 or more) finds the head by tid, since the list
// hides it. Its lines are the rows of its tid up to its ordercount, by orderno. Nothing when the
// head row is gone.
std::optional<EditedOrder> ReadEditedOrder(TADOConnection& orders, const Variant& listedId, const std::string& tid,
                                           int listedGid);

// Empties itemp and gives it `lines`, in one transaction.
void FillGoodsTable(TADOConnection& orders, const std::vector<LineValues>& lines);

// The street address without a leading copy of the town; an empty town cuts nothing.
std::string WithoutTown(const std::string& address, const std::string& town);

}  // namespace qlk::entry
