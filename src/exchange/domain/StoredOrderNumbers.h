#pragma once
// Order numbers (订单号) of a file that the order file holds already. Importing a file again, or
// after a start's undo kept some of its orders, would add those orders a second time, and the
// merge would fold the copies into the originals; the user is asked first whether to skip them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

// The numbers of `fileNumbers` (in the file's order, repeats and empty ones allowed) that rows of
// the order file carry already, each once, in the order the file first gives them; those of
// `known` are known to be there. Raises EDatabaseError when the order file cannot be read.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers,
                                              const std::unordered_set<std::string>& known = {});

// The keys runs gave lines without an order number of their own whose orders the order file
// holds, found by the lines' content keys (ContentKeys): `contents` holds one per file row, 0 for
// a row with a number of its own; the keys found, by the rows' places in `contents`. Read as one
// look at the order file; raises EDatabaseError when it cannot be read.
std::unordered_map<std::size_t, std::string> KeysOfContents(TADOConnection& orders,
                                                            const std::vector<std::uint64_t>& contents);
// The keys runs of an earlier layout gave the lines of the file known as `identity` (FileIdentity)
// that brought no order number of their own, by their file rows, where the order file holds their
// orders; none in a file that has no such records. Raises EDatabaseError when they cannot be read.
std::unordered_map<int, std::string> KeysOfEarlierLayout(TADOConnection& orders, const std::string& identity);

// The keys a run's open transaction stored lines without an order number of their own with, by
// the lines' content keys: any file that brings such a line again gives it that key. Written with
// the transaction, in the order of their content keys, many to a statement.
class ContentKeyRecords {
public:
    void Add(std::uint64_t content, std::string number) { records_.emplace_back(content, std::move(number)); }
    // Writes them in the open transaction on `orders`; raises EDatabaseError when they cannot be.
    void Write(TADOConnection& orders);
    // The transaction is gone, and they with it.
    void Drop() { records_.clear(); }

private:
    std::vector<std::pair<std::uint64_t, std::string>> records_;
};

// The first few of `numbers`, each in quotes and cut short, with 等 after them when there are more.
std::string NamedOrderNumbers(const std::vector<std::string>& numbers);

// Whether to skip the orders of `stored`, the file's numbers already in the order file.
std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored);

// Whether to skip the lines of a file without order numbers that the order file holds already:
// `lines`, their file lines, the first few named.
std::string SkipStoredLinesQuestion(const std::vector<int>& lines);

// What the end of an import adds when it skipped `skipped` orders the order file had already.
std::string SkippedOrdersText(int skipped);

// What the end of an import says of the orders the order file had already: `skipped` of them
// whole, and `completed` that lacked lines, which got `addedLines` from the file. "" for none.
std::string StoredAlreadyText(int skipped, int completed, int addedLines);

// What importing a file leaves out of the orders the order file holds: an order whose number the
// user chose to skip is skipped whole, whatever became of it since it was stored (edited, split,
// merged, downloaded), unless a run left it in part; such an order gets the file's lines it lacks,
// whatever file brings them, told from those stored by the digests their runs recorded
// (GoodsDigest; older runs recorded FileLineDigest), each recorded line answering for one line of
// the file. Through the run it keeps which orders are in part.
class StoredOrders {
public:
    // `skipped`: the file's order numbers the order file holds that the user chose to skip.
    // Raises EDatabaseError when the records of orders in part cannot be read.
    StoredOrders(TADOConnection& orders, std::unordered_set<std::string> skipped);
    bool Skips(const std::string& number) const { return skipped_.contains(number); }
    // Whether skipping order `number` skips an order of the list of its own: not where its rows
    // were merged under another order the user chose to skip (a goods line without an order
    // number, under its order's first line). Raises EDatabaseError when the order file cannot be
    // read.
    bool SkipsAnOrderOfItsOwn(const std::string& number);
    // Whether the order file holds the line of order `number` already: a line the digests of
    // `line` tell, any of them, when the order is in part.
    bool Holds(const std::string& number, const std::vector<std::string>& line);
    // Whether order `number` is in part: a run stored some of its lines, not the last.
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
    TADOConnection& orders_;
    std::unordered_set<std::string> skipped_;
    std::unordered_map<std::string, Part> inPart_;
};

}  // namespace qlk::exchange
