#pragma once
// Order numbers (订单号) of a file that the order file holds already. Importing a file again, or
// after a start's undo kept some of its orders, would add those orders a second time, and the
// merge would fold the copies into the originals; the user is asked first whether to skip them.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

// The numbers of `fileNumbers` (in the file's order, repeats and empty ones allowed) that rows of
// the order file carry already, each once, in the order the file first gives them. Raises
// EDatabaseError when the order file cannot be read.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers);

// The keys runs gave the rows of the file known as `identity` (ImportJournal::Identity) that
// brought no order number of their own, by file row. Raises EDatabaseError when the order file
// cannot be read.
std::unordered_map<int, std::string> KeysOfFileLines(TADOConnection& orders, const std::string& identity);
// Records, in the open transaction, the key `number` a run stored file row `line` of that file with.
void KeepKeyOfFileLine(TADOConnection& orders, const std::string& identity, int line, const std::string& number);

// The first few of `numbers`, each in quotes and cut short, with 等 after them when there are more.
std::string NamedOrderNumbers(const std::vector<std::string>& numbers);

// Whether to skip the orders of `stored`, the file's numbers already in the order file.
std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored);

// What the end of an import adds when it skipped `skipped` orders the order file had already.
std::string SkippedOrdersText(int skipped);

// What the end of an import says of the orders the order file had already: `skipped` of them
// whole, and `completed` that lacked lines, which got `addedLines` from the file. "" for none.
std::string StoredAlreadyText(int skipped, int completed, int addedLines);

// What importing a file again leaves out of the orders the order file holds: an order whose number
// the user chose to skip is skipped whole, whatever became of it since it was stored (edited,
// split, merged, downloaded), unless a run of the same file left it in part; such an order gets
// the file's lines it lacks, told from those stored by the digests their run recorded, each
// recorded line answering for one line of the file. Through the run it keeps which of the file's
// orders are in part.
class StoredOrders {
public:
    // `skipped`: the file's order numbers the order file holds that the user chose to skip;
    // `file`: the file's name as its runs record it. Raises EDatabaseError when the records of
    // the file's orders in part cannot be read.
    StoredOrders(TADOConnection& orders, const std::string& file, std::unordered_set<std::string> skipped);
    bool Skips(const std::string& number) const { return skipped_.contains(number); }
    // Whether the order file holds the line of order `number` whose digest is `line`
    // (FileLineDigest) already.
    bool Holds(const std::string& number, const std::string& line);
    // Whether order `number` is in part: a run of the file stored some of its lines, not the last.
    bool InPart(const std::string& number) const { return inPart_.contains(number); }
    // This run stored lines of order `number` while more are to come.
    void StoredPart(const std::string& number) { inPart_[number].ofThisRun = true; }
    // This run stored the last line of order `number`.
    void StoredWhole(const std::string& number) { inPart_.erase(number); }
    // Whether this run stored lines of order `number`, which is in part.
    bool StoredPartBefore(const std::string& number) const;

private:
    struct Part {
        // The lines an earlier run stored, as their digests, less those that answered for a line
        // of the file in this run.
        std::string lines;
        bool ofThisRun = false;
    };
    std::unordered_set<std::string> skipped_;
    std::unordered_map<std::string, Part> inPart_;
};

}  // namespace qlk::exchange
