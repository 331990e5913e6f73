#pragma once
// What a batch run of waybill numbers counts as its orders' outcomes come in, and the messages
// that end it.
#include <string>
#include <vector>

#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/NumberStore.h"

namespace qlk::waybill {

struct BatchTally {
    int fetched = 0;
    int failed = 0;
    int unreadable = 0;
    int httpRefused = 0;
    int notSendable = 0;
    int heldElsewhere = 0;
    std::string notSendableReason;  // the first order's
    std::vector<KeptNumber> kept;
    // Numbers this run fetched that went into the journal instead of their orders (another order
    // holds one, an order was numbered or deleted meanwhile): fetched, yet no order's.
    int keptInstead = 0;
};

// What an order's outcome did to the run's counts.
enum class TalliedAs { Fetched, Failed, Neither };
// Counts one order's event. An event that stops the run for a lost transport counts nowhere.
TalliedAs Tally(BatchTally& tally, const BatchEvent& event);

// "已获取单号数量：<stored>/<ticked>": the numbers the run stored in their orders, and `more`
// fetched since the tally was last counted.
std::string ProgressText(const BatchTally& tally, const std::string& ticked, int more = 0);
// The progress window's last line once the list has ended: a run whose every order failed does
// not say that all numbers are there.
std::string FinishedText(const BatchTally& tally, const std::string& ticked);

// Why orders got no number, beyond the provider's plain refusals.
std::vector<std::string> FailureLines(const BatchTally& tally);
// Orders passed over and numbers kept aside, which are no failures.
std::vector<std::string> OtherLines(const BatchTally& tally);
// What the user must know of numbers held in memory only: the program must stay open until the
// disk has room for them. Empty when there are none.
std::string UnwrittenText(const std::vector<IssuedNumber>& unwritten);
// The count of failed orders. The advice on addresses and numbers fits the provider's refusals
// only; other failures are named by their own reasons.
std::string FailureMessage(const BatchTally& tally);
// The messages shown one after another when the list has ended.
std::vector<std::string> EndMessages(const BatchTally& tally);
// What is shown once a stop has been explained: at most one message, naming the failures of
// their own reasons and what was passed over or kept.
std::vector<std::string> StopMessages(const BatchTally& tally);

}  // namespace qlk::waybill
