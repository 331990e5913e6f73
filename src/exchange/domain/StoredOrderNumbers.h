#pragma once
// Order numbers (订单号) of a file that the order file holds already. Importing a file again, or
// after a start's undo kept some of its orders, would add those orders a second time, and the
// merge would fold the copies into the originals; the user is asked first whether to skip them.
#include <string>
#include <unordered_set>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

class ImportRow;

// The numbers of `fileNumbers` (in the file's order, repeats and empty ones allowed) that rows of
// the order file carry already, each once, in the order the file first gives them. Raises
// EDatabaseError when the order file cannot be read.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers);

// The first few of `numbers`, each in quotes and cut short, with 等 after them when there are more.
std::string NamedOrderNumbers(const std::vector<std::string>& numbers);

// Whether to skip the orders of `stored`, the file's numbers already in the order file.
std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored);

// What the end of an import adds when it skipped `skipped` orders the order file had already.
std::string SkippedOrdersText(int skipped);

// What the end of an import says of the orders the order file had already: `skipped` of them
// whole, and `completed` that lacked lines, which got `addedLines` from the file. "" for none.
std::string StoredAlreadyText(int skipped, int completed, int addedLines);

// The lines of orders the order file holds already, matched one for one with a file's lines of
// those orders by the order number and the columns that tell an order's lines apart: the goods,
// their specification (as the import keeps it in properties) and code, the quantity and the unit
// price, none of which a merge changes.
// An order stored in part (an import cut off, or cancelled in an earlier version) so gets only
// the lines it lacks; two equal lines of one order are two lines.
class StoredOrderLines {
public:
    StoredOrderLines(TADOConnection& orders, std::unordered_set<std::string> numbers);
    // Whether order `number` is one of them.
    bool Covers(const std::string& number) const { return numbers_.contains(number); }
    // Whether the order file holds `line` already: a line of its order equal in those columns
    // that answered for no file line before. Raises EDatabaseError when the file cannot be read.
    bool Holds(const ImportRow& line);

private:
    TADOConnection& orders_;
    std::unordered_set<std::string> numbers_;
    std::unordered_set<long long> answered_;  // ids of the order lines that matched a file line
};

}  // namespace qlk::exchange
