#pragma once
// A batch run of waybill numbers over a list of orders, without any window: each order is
// claimed, its request built and sent once the program's journal file has room for its number,
// and the number written there before anything else happens with it (a full disk stops the run
// before the next request); the numbers then go into their orders together, at most
// `holdNumbers` later, in one transaction that also claims the next orders. That transaction runs
// on the store's own thread and connection while the next orders' requests go out, so the disk's
// syncs cost the run little time of its own; it never waits for a reply, so other programs on a
// shared order file never wait on the network.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/NumberStore.h"
#include "waybill/domain/StoreThread.h"
#include "waybill/domain/WaybillReply.h"

namespace qlk::waybill {

struct BatchSettings {
    int providerMode = 1;
    // The account, template, freight values, brand code and hosts as they were when the run
    // started; each order's own values are read when it is claimed.
    ApplyInputs inputs;
    ContentsFormat contents;
    std::string templateTab;  // what every numbered order records in 快递
    // The longest a number waits in the journal file for its order; the run claims about as many
    // orders as it asks for in that time, and never more than `claimAhead`.
    std::chrono::milliseconds holdNumbers{100};
    std::size_t claimAhead = 256;
    // Orders whose number the run replaces, with the 快递单号 each held when the seller agreed:
    // one is asked for only while it still holds it, and the new number takes its place on every
    // row of the order that held it. Every other order of the run holds none.
    std::unordered_map<long long, std::string> replacing;
};

// What one order of the run came to.
enum class OrderOutcome {
    Fetched,        // it has a number, safe in the journal file
    Refused,        // the provider gave no number
    Unreadable,     // the provider's reply could not be read
    HttpRefused,    // the provider's server refused the request with an HTTP status
    NotSendable,    // it lacks a value the request needs, or holds a character the peer cannot carry
    PassedOver,     // in refund without contents: not asked for
    Numbered,       // it has a number already (another program gave it one, or it is gone)
    HeldElsewhere,  // another running program is numbering it
};

// Why a run stops at an order.
enum class StopReason {
    None,
    NumbersUsedUp,         // "waybill account not enough"
    ExpressRefusal,        // the express-data service gave no number
    TransportFailure,      // no answer, or the server failed
    AuthorisationRefused,  // the provider refused the account: no later order would fare better
};

struct BatchEvent {
    long long orderId = 0;
    OrderOutcome outcome = OrderOutcome::Refused;
    std::string number;  // Fetched
    // What the user may read: a refusal's reason (NotSendable, HttpRefused), the provider's own
    // words, or the transport's message.
    std::string text;
    RefusalCause cause = RefusalCause::Other;
    StopReason stop = StopReason::None;
    Exchanged::Kind exchange = Exchanged::Kind::Reply;
    int status = 0;
};

class NumberBatch {
public:
    // The run's store opens at `place` on a thread of its own.
    NumberBatch(StorePlace place, NumberJournalFile& journal, NumberSender& sender, BatchSettings settings,
                std::vector<long long> orderIds);

    // The next order's outcome, in the list's order. An order's exchange happens here; the writing
    // of the numbers that have waited long enough, with the claims of the next orders, starts here
    // and goes on beside the next exchanges. Nothing once the run is over; after a stop the caller
    // calls Finish.
    std::optional<BatchEvent> Next();
    // Writes the numbers still waiting into their orders and lets every claim of the run go.
    void Finish();
    bool Over() const { return over_; }
    // Numbers the journal table kept in this run instead of their orders.
    const std::vector<KeptNumber>& Kept() const { return kept_; }

private:
    struct Claimed {
        long long orderId = 0;
        WaybillOrder order;
        bool parcels = false;  // 重量 counts two or more parcels
        std::string request;
        int districtIndex = 0;
        std::optional<BatchEvent> settled;  // what it came to without an exchange
        std::string held;                   // the 快递单号 its new number replaces
        std::string recipient;              // RecipientKey of the order as claimed
        std::int32_t stamp = 0;             // the data it was read from
    };
    struct Waiting {
        IssuedNumber issued;
        ColumnValues columns;
        std::string routingText;  // the print data text whose routing the columns still lack
    };
    // What one write did: the next orders claimed or settled, in the list's order, and numbers it
    // kept in the journal table instead of their orders.
    struct Written {
        std::deque<Claimed> claimed;
        std::vector<KeptNumber> kept;
        std::size_t next = 0;
    };
    // What a write reads of the run. Shared with the store's thread, like the write itself, so a
    // write the run no longer waits for still has what it works on.
    struct WriteBasis {
        std::vector<long long> ids;
        BatchSettings settings;
    };
    // A write under way: the numbers and claims it took are the run's again only if it fails.
    struct Writing {
        std::vector<Waiting> waiting;
        std::vector<long long> released;
        Written written;
    };
    void StartWrite(std::size_t claims);
    void Collect();
    bool WriteDue() const;
    std::size_t ClaimsWanted() const;
    static Written Transact(NumberStore& store, const WriteBasis& basis, const Writing& writing, std::size_t claims,
                            std::size_t next);
    BatchEvent Exchange(const Claimed& order);
    IssuedNumber Issued(const Claimed& order, const std::string& number) const;
    void Hold(const Claimed& order, const std::string& number, const Routing& routing, std::string routingText = {});

    std::function<TDateTime()> now_;
    NumberJournalFile& journal_;
    NumberSender& sender_;
    std::shared_ptr<const WriteBasis> basis_;
    const BatchSettings& settings_ = basis_->settings;
    const std::vector<long long>& ids_ = basis_->ids;
    std::size_t next_ = 0;
    std::deque<Claimed> claimed_;
    std::vector<Waiting> waiting_;
    std::vector<long long> released_;
    std::vector<KeptNumber> kept_;
    std::size_t ClaimWindow() const;
    std::chrono::steady_clock::time_point lastWrite_;
    std::chrono::steady_clock::duration exchangeTime_{};  // a running average
    bool over_ = false;
    std::shared_ptr<Writing> writing_;
    // Last: its thread ends before anything it works on goes.
    StoreThread store_;
};

// An order of several parcels holds their numbers in 快递单号, separated by blanks: how many it
// holds, and whether they are several.
int NumberCount(const std::string& numbers);
inline bool HoldsParcels(const std::string& numbers) { return NumberCount(numbers) > 1; }

// The columns a number writes into its order: the number unless the order counts several parcels,
// the template tab, the platform logistics id and the routing read from the reply.
ColumnValues NumberedColumns(const std::optional<std::string>& number, bool parcels, const Routing& routing,
                             const std::string& templateTab, const std::string& wpid);
// The routing's columns, after the others.
void AddRoutingColumns(ColumnValues& values, const Routing& routing);

// A reply kept for the log: whole up to a bound, with its length.
std::string ReplyForLog(const std::string& reply);

}  // namespace qlk::waybill
