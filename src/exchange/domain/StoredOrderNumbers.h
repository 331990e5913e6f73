#pragma once
// Order numbers (订单号) of a file that the order file holds already. Importing a file again, or
// after a start's undo kept some of its orders, would add those orders a second time, and the
// merge would fold the copies into the originals; the user is asked first whether to skip them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange/domain/LineContent.h"

class TADOConnection;

namespace qlk::exchange {

// The numbers of `fileNumbers` (in the file's order, repeats and empty ones allowed) that rows of
// the order file carry already, each once, in the order the file first gives them; those of
// `known` are known to be there. Raises EDatabaseError when the order file cannot be read.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers,
                                              const std::unordered_set<std::string>& known = {});

// The key a run gave a line without an order number of its own, and whether the file known as
// the one importing it (FileIdentity), or a copy of it, brought it.
struct KnownContent {
    std::string key;
    bool thisFile = false;
};
// The keys runs gave lines without an order number of their own whose orders the order file
// holds, found by the lines' content keys (ContentKeys): `contents` holds one per file row, 0 for
// a row with a number of its own; the keys found, by the rows' places in `contents`, each told
// brought by the file known as `identity` or not. Read as one look at the order file; raises
// EDatabaseError when it cannot be read.
std::unordered_map<std::size_t, KnownContent> KeysOfContents(TADOConnection& orders,
                                                             const std::vector<std::uint64_t>& contents,
                                                             const std::string& identity);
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
    // Writes them in the open transaction on `orders`, as brought by the file known as `file`;
    // raises EDatabaseError when they cannot be.
    void Write(TADOConnection& orders, const std::string& file);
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

// What a file brings that the order file holds already, as a road found it before it stores
// anything: what is asked of the seller, in one place for every road.
struct StoredAlready {
    // Numbered orders the file holds as a file brought them or as they are stored, in file order.
    std::vector<std::string> numbers;
    // First file lines of orders without a number of their own that this file or a copy brought.
    std::vector<int> lines;
    // Numbered orders the file holds otherwise than they are stored: how, and whether the file's
    // may take the stored one's place (no label of it out, nothing of it shipped or merged).
    struct Changed {
        std::string number, change;
        bool replaceable = false;
    };
    std::vector<Changed> changed;
    // Orders without a number of their own that another file brought alike: their first file
    // line and the key their stored order has.
    struct Alike {
        int line = 0;
        std::string key;
    };
    std::vector<Alike> alike;
    bool Empty() const { return numbers.empty() && lines.empty() && changed.empty() && alike.empty(); }
};

// Sorts `stored`, the file's own order numbers the order file holds (NumbersAlreadyStored), into
// `into`: an order the file gives as a file gave it before (its version kept, OrderVersionKey),
// or as it is stored, or that a run left in part, is held; another is changed, named with how.
// `file` holds the file's lines of each, by number; a number without lines is held. Raises
// EDatabaseError when the order file cannot be read.
void WeighNumberedOrders(TADOConnection& orders, const std::vector<std::string>& stored,
                         const std::unordered_map<std::string, NumberedOrder>& file, StoredAlready& into);

// How the file's lines of order `number` differ from its stored rows: the recipient's name, and
// each goods' quantity; "" where they do not. Raises EDatabaseError when it cannot be read.
std::string OrderChange(TADOConnection& orders, const std::string& number, const std::vector<LineContent>& file);

// What the seller chose.
struct StoredAlreadyAnswers {
    // Changed orders whose file version takes the stored one's place; the others keep theirs.
    std::unordered_set<std::string> replace;
    // The alike orders are the stored ones again (是), else new orders of a returning buyer.
    bool alikeStored = true;
};
// Asks the seller, by `ask` (as FixedImportSettings::ask), what `stored` leaves to them: the
// orders held are skipped either way, asked as ever; changed orders are named with how, and the
// file's replace them only with 是 (否 the default); the alike ones are named by recipient and
// goods, 是 skipping them. Without `ask` every answer is 是. Nothing when the seller cancels.
// Raises EDatabaseError when the order file cannot be read for the names.
using AskSeller = std::function<std::optional<bool>(const std::string& question, bool noByDefault, bool cancel)>;
std::optional<StoredAlreadyAnswers> AskStoredAlready(TADOConnection& orders, const StoredAlready& stored,
                                                     const AskSeller& ask);

// The questions it asks.
std::string SkipStoredQuestion(const std::vector<std::string>& numbers, const std::vector<int>& lines);
std::string ReplaceChangedOrdersQuestion(const std::vector<StoredAlready::Changed>& changed);
// `named`: the first few, each its line, recipient and goods; `count` in all.
std::string AlikeOrdersQuestion(const std::vector<std::string>& named, std::size_t count);

// Takes the stored rows of order `number` out, in the open transaction, with its records, for the
// file's version to take its place. Raises EDatabaseError when they cannot be.
void TakeOutReplacedOrder(TADOConnection& orders, const std::string& number);

// What the end of an import adds when it skipped `skipped` orders the order file had already.
std::string SkippedOrdersText(int skipped);

// What the end of an import says of the orders the order file had already: `skipped` of them
// whole, `completed` that lacked lines, which got `addedLines` from the file, and `replaced` by the
// file's. "" for none.
std::string StoredAlreadyText(int skipped, int completed, int addedLines, int replaced = 0);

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
