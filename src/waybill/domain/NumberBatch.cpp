#include "waybill/domain/NumberBatch.h"

#include <algorithm>

#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kLoggedReply = 64 * 1024;

std::string TransportText(int providerMode) {
    return providerMode == 1 ? "数据获取失败！请检查网络是否已连接？" : "单号获取失败！请检查网络是否已连接？";
}

}  // namespace

ColumnValues NumberedColumns(const std::optional<std::string>& number, bool parcels, const Routing& routing,
                             const std::string& templateTab, const std::string& wpid) {
    ColumnValues values;
    // Several parcels' numbers stay: the parcel count lives in 重量.
    if (number && !parcels) values.emplace_back("快递单号", Variant(*number));
    values.emplace_back("快递", Variant(templateTab));
    values.emplace_back("cpcode", Variant(wpid));
    const std::pair<const char*, const std::optional<std::string>*> columns[] = {
        {"集包地编码", &routing.consolidationCode},
        {"集包地", &routing.consolidation},
        {"目的地", &routing.destination},
        {"目的地编码", &routing.destinationCode},
    };
    for (const auto& [column, value] : columns)
        if (*value) values.emplace_back(column, Variant(**value));
    return values;
}

std::string ReplyForLog(const std::string& reply) {
    if (reply.size() <= kLoggedReply) return reply;
    return reply.substr(0, kLoggedReply) + "…(" + std::to_string(reply.size()) + " bytes in all)";
}

NumberBatch::NumberBatch(NumberStore& store, NumberJournalFile& journal, NumberSender& sender, BatchSettings settings,
                         std::vector<long long> orderIds)
    : store_(store),
      journal_(journal),
      sender_(sender),
      settings_(std::move(settings)),
      ids_(std::move(orderIds)),
      lastWrite_(Clock::now()) {}

std::optional<BatchEvent> NumberBatch::Next() {
    for (;;) {
        if (!events_.empty()) {
            BatchEvent event = std::move(events_.front());
            events_.pop_front();
            return event;
        }
        if (over_) return std::nullopt;
        const bool waitedLongEnough = !waiting_.empty() && Clock::now() - lastWrite_ >= settings_.holdNumbers;
        if (claimed_.empty() || waitedLongEnough) {
            if (claimed_.empty() && next_ >= ids_.size()) {
                Finish();
                return std::nullopt;
            }
            Write(true);
            continue;
        }
        const Claimed order = std::move(claimed_.front());
        claimed_.pop_front();
        BatchEvent event = Exchange(order);
        if (event.stop != StopReason::None) over_ = true;
        return event;
    }
}

void NumberBatch::Finish() {
    over_ = true;
    for (const Claimed& order : claimed_) released_.push_back(order.orderId);
    claimed_.clear();
    if (waiting_.empty() && released_.empty()) return;
    Write(false);
}

// The numbers that wait go into their orders, the claims of orders that got none go, and the next
// orders are claimed and their requests built: one transaction, and nothing changes here until it
// is committed, as a busy file may make it run again.
void NumberBatch::Write(bool claimMore) {
    TADOConnection& db = store_.Connection();
    std::vector<KeptNumber> kept;
    std::deque<Claimed> claimed;
    std::deque<BatchEvent> events;
    std::size_t next = next_;
    store_.InTransaction([&] {
        kept.clear();
        claimed.clear();
        events.clear();
        next = next_;
        for (const Waiting& w : waiting_) {
            StoreOutcome outcome = store_.Store(w.issued, "", w.columns);
            kept.insert(kept.end(), outcome.kept.begin(), outcome.kept.end());
        }
        for (long long id : released_) store_.Release(id);
        const std::size_t window = ClaimWindow();
        while (claimMore && claimed_.size() + claimed.size() < window && next < ids_.size()) {
            const long long id = ids_[next++];
            const ClaimResult claim = store_.Claim(id, "");
            if (claim == ClaimResult::HeldElsewhere) {
                events.push_back({.orderId = id, .outcome = OrderOutcome::HeldElsewhere});
                continue;
            }
            const std::optional<OrderRow> row = claim == ClaimResult::Claimed ? ReadOrderRow(db, id) : std::nullopt;
            if (!row) {
                events.push_back({.orderId = id, .outcome = OrderOutcome::Numbered});
                continue;
            }
            Claimed order{.orderId = id, .order = row->order, .parcels = row->weight >= 2};
            if (!HasContents(order.order.contents)) {
                // An order in refund without contents is not asked for.
                if (!row->goods.refund.empty()) {
                    store_.Release(id);
                    events.push_back({.orderId = id, .outcome = OrderOutcome::PassedOver});
                    continue;
                }
                order.order.contents = ComposeContents(settings_.contents, row->goods);
                db.Execute("update shou set 内件信息=? where id=?", {Variant(order.order.contents), Variant(id)});
            }
            ApplyInputs in = settings_.inputs;
            in.order = order.order;
            const PreparedRequest prepared =
                PrepareRequest(db, in, settings_.providerMode, kBatchRequest, [&](const ColumnValues& values) {
                    std::string sql = "update shou set ";
                    std::vector<Variant> params;
                    for (const auto& [column, value] : values) {
                        sql += std::string(params.empty() ? "" : ",") + column + "=?";
                        params.push_back(value);
                    }
                    params.emplace_back(id);
                    db.Execute(sql + " where id=?", params);
                });
            if (!prepared.refusal.empty()) {
                store_.Release(id);
                events.push_back({.orderId = id, .outcome = OrderOutcome::NotSendable, .text = prepared.refusal});
                continue;
            }
            order.request = prepared.text;
            order.districtIndex = prepared.districtIndex;
            claimed.push_back(std::move(order));
        }
    });
    // The order file now holds every number the journal file holds.
    journal_.Clear();
    waiting_.clear();
    released_.clear();
    next_ = next;
    for (Claimed& order : claimed) claimed_.push_back(std::move(order));
    for (BatchEvent& event : events) events_.push_back(std::move(event));
    for (const KeptNumber& k : kept) {
        qlk::os::Log("waybill number " + k.issued.number + " of order " + k.issued.tradeNo +
                     " kept in the journal: " + ReasonCode(k.reason));
        kept_.push_back(k);
    }
    lastWrite_ = Clock::now();
}

// As many orders as the run asks for while numbers may wait: other programs on the order file
// find the rest free, and the writes of a run of quick exchanges share few commits.
std::size_t NumberBatch::ClaimWindow() const {
    std::size_t window = 8;
    if (exchangeTime_.count() > 0) window = static_cast<std::size_t>(settings_.holdNumbers / exchangeTime_) + 1;
    return std::clamp<std::size_t>(window, 1, std::max<std::size_t>(settings_.claimAhead, 1));
}

BatchEvent NumberBatch::Exchange(const Claimed& order) {
    const int mode = settings_.providerMode;
    BatchEvent event{.orderId = order.orderId};
    auto refused = [&](OrderOutcome outcome) {
        released_.push_back(order.orderId);
        event.outcome = outcome;
        return event;
    };
    const auto started = Clock::now();
    const Exchanged exchanged = SendSafely(sender_, mode, order.request, 2);
    const auto taken = Clock::now() - started;
    exchangeTime_ = exchangeTime_.count() == 0 ? taken : (exchangeTime_ * 7 + taken) / 8;
    event.exchange = exchanged.kind;
    switch (exchanged.kind) {
    case Exchanged::Kind::NotReached:
    case Exchanged::Kind::Failed:
        qlk::os::Log("batch waybill request of order " + order.order.tradeNo + " failed: " + exchanged.error);
        event.text = TransportText(mode);
        event.stop = StopReason::TransportFailure;
        return refused(OrderOutcome::Refused);
    case Exchanged::Kind::Refused:
        qlk::os::Log("batch waybill request of order " + order.order.tradeNo + " refused with HTTP " +
                     std::to_string(exchanged.status) + ": " + ReplyForLog(exchanged.reply));
        event.status = exchanged.status;
        event.text = HttpRefusalMessage(exchanged.status);
        // A server that fails will fail the next order too.
        if (exchanged.status >= 500) event.stop = StopReason::TransportFailure;
        return refused(OrderOutcome::HttpRefused);
    case Exchanged::Kind::Reply: break;
    }
    const std::string& reply = exchanged.reply;
    if (mode == 3) {
        const ExpressReply read = ReadExpressReply(reply);
        if (!read.number) {
            qlk::os::Log("express-data refusal of order " + order.order.tradeNo + ": " + ReplyForLog(reply));
            event.text = ExpressRefusalText(read);
            event.stop = StopReason::ExpressRefusal;
            return refused(read.readable ? OrderOutcome::Refused : OrderOutcome::Unreadable);
        }
        const RecipientRegion region{order.order.province, order.order.city, order.order.district};
        Hold(order, *read.number, ExpressRouting(read, settings_.inputs.account.courier, region, order.districtIndex));
        event.outcome = OrderOutcome::Fetched;
        event.number = *read.number;
        return event;
    }
    const RequestStyle style = *StyleOf(mode);
    const NumberReply read = ReadNumberReply(reply, style);
    if (!read.number) {
        qlk::os::Log("batch waybill refusal of order " + order.order.tradeNo + ": " + ReplyForLog(reply));
        event.text = read.peerText;
        event.cause =
            read.readable ? ClassifyRefusal(reply, order.order.province, order.order.detail) : RefusalCause::Unreadable;
        if (event.cause == RefusalCause::Unreadable) return refused(OrderOutcome::Unreadable);
        if (NumbersUsedUp(reply))
            event.stop = StopReason::NumbersUsedUp;
        else if (IsAuthorisationRefusal(event.cause))
            event.stop = StopReason::AuthorisationRefused;
        return refused(OrderOutcome::Refused);
    }
    const WaybillTemplate& t = settings_.inputs.tmpl;
    // A print-component template's replies carry print data, not routing.
    const bool printComponent = Contains(t.id, "cn") || t.zjid != 0;
    Hold(order, *read.number, printComponent ? Routing{} : read.routing);
    event.outcome = OrderOutcome::Fetched;
    event.number = *read.number;
    return event;
}

// The number is written into the journal file at once; its order takes it with the next write.
void NumberBatch::Hold(const Claimed& order, const std::string& number, const Routing& routing) {
    const IssuedNumber issued{.orderId = order.orderId,
                              .tradeNo = order.order.tradeNo,
                              .provider = settings_.providerMode,
                              .templateName = settings_.templateTab,
                              .number = number,
                              .time = store_.NowText()};
    journal_.Append(issued);
    waiting_.push_back(
        {issued, NumberedColumns(number, order.parcels, routing, settings_.templateTab, settings_.inputs.tmpl.wpid)});
}

}  // namespace qlk::waybill
