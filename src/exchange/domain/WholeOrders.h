#pragma once
// The lines of a file's orders on their way into the order file, so that each order is stored
// whole, in one transaction: a line whose order has more lines further on in the file waits
// until the last of them has come, wherever in the file they stand. A run that stops between two
// transactions (a cancel, a failure, a kill) so leaves no order stored in part. Waiting lines are
// packed, and their bytes bounded: a file whose orders spread their lines so far that more would
// wait has them stored as they are, those orders in part until their last lines come; a run that
// stops before leaves them so, recorded, and importing the file again with 是 completes them.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/domain/ImportRow.h"

namespace qlk::exchange {

class WholeOrders {
public:
    static constexpr std::size_t kWaitingBytes = 64ull << 20;

    // `numbers`: the order number of each file row from `firstRow` on, "" for a row that has
    // none (FileOrderNumbers); a row past them, or without a number, is an order of its own.
    WholeOrders(int firstRow, const std::vector<std::string>& numbers, std::size_t waitingBytes = kWaitingBytes);

    // Whether a further row of the file belongs to the order of file row `row`.
    bool Continues(int row) const;
    // Keeps `line`, of order `number`, until that order's last line has come.
    void Wait(const ImportRow& line, const std::string& number);
    // The lines of order `number` that wait, taken out into `lines` in file order.
    void TakeWaiting(const std::string& number, std::vector<ImportRow>& lines);
    // Takes out every waiting order, the one whose first line came first first, handing `take`
    // its number and its lines in file order. Each order's bytes go before it is handed over, so
    // the waiting lines are never held twice; when `take` raises, the orders not handed over
    // still wait.
    void TakeEach(const std::function<void(const std::string& number, std::vector<ImportRow>& lines)>& take);
    // The waiting lines take more bytes than a run holds: they must be stored as they are.
    bool Overfull() const { return bytes_ > waitingBytes_; }
    // The file row of the first line that waits; 0 when none does.
    int FirstWaitingRow() const;
    bool Empty() const { return waiting_.empty(); }

private:
    struct Waiting {
        int firstRow = 0;
        std::string packed;
    };

    int firstRow_;
    std::vector<bool> continued_;  // by file row from firstRow_
    std::unordered_map<std::string, Waiting> waiting_;
    std::size_t bytes_ = 0;
    std::size_t waitingBytes_;
};

}  // namespace qlk::exchange
