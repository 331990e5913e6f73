#include "waybill/domain/NumberBatch.h"

#include <algorithm>
#include <sstream>

#include "core/domain/Refund.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "waybill/domain/NumberHolders.h"

namespace qlk::waybill {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kLoggedReply = 64 * 1024;
// The orders a run claims before it knows how long an exchange takes.
constexpr std::size_t kFirstWindow = 8;

// The number an order of the run holds, which its new one replaces; empty for an order without one.
std::string HeldNumberOf(const BatchSettings& settings, long long orderId) {
    const auto held = settings.replacing.find(orderId);
    return held == settings.replacing.end() ? std::string() : held->second;
}

std::string TransportText(int providerMode) {
    return providerMode == 1 ? "数据获取失败！请检查网络是否已连接？" : "单号获取失败！请检查网络是否已连接？";
}

}  // namespace

int NumberCount(const std::string& numbers) {
    std::istringstream in(numbers);
    int count = 0;
    for (std::string number; in >> number;) ++count;
    return count;
}

ColumnValues NumberedColumns(const std::optional<std::string>& number, bool parcels, const Routing& routing,
                             const std::string& templateTab, const std::string& wpid) {
    ColumnValues values;
    // Several parcels' numbers stay.
    if (number && !parcels) values.emplace_back("快递单号", Variant(*number));
    values.emplace_back("快递", Variant(templateTab));
    values.emplace_back("cpcode", Variant(wpid));
    AddRoutingColumns(values, routing);
    return values;
}

void AddRoutingColumns(ColumnValues& values, const Routing& routing) {
    const std::pair<const char*, const std::optional<std::string>*> columns[] = {
        {"集包地编码", &routing.consolidationCode},
        {"集包地", &routing.consolidation},
        {"目的地", &routing.destination},
        {"目的地编码", &routing.destinationCode},
    };
    for (const auto& [column, value] : columns)
        if (*value) values.emplace_back(column, Variant(**value));
}

std::string ReplyForLog(const std::string& reply) {
    if (reply.size() <= kLoggedReply) return reply;
    return reply.substr(0, kLoggedReply) + "…(" + std::to_string(reply.size()) + " bytes in all)";
}

NumberBatch::NumberBatch(StorePlace place, NumberJournalFile& journal, NumberSender& sender, BatchSettings settings,
                         std::vector<long long> orderIds)
    : now_(place.now),
      journal_(journal),
      sender_(sender),
      basis_(std::make_shared<const WriteBasis>(WriteBasis{std::move(orderIds), std::move(settings)})),
      lastWrite_(Clock::now()),
      store_(std::move(place)) {}

std::optional<BatchEvent> NumberBatch::Next() {
    for (;;) {
        if (over_) return std::nullopt;
        if (writing_ && store_.Done()) Collect();
        if (claimed_.empty()) {
            // A write under way may have claimed the next orders.
            if (writing_) {
                Collect();
                continue;
            }
            if (next_ >= ids_.size()) {
                Finish();
                return std::nullopt;
            }
            StartWrite(ClaimsWanted());
            Collect();
            continue;
        }
        if (!writing_ && WriteDue()) StartWrite(ClaimsWanted());
        const Claimed order = std::move(claimed_.front());
        claimed_.pop_front();
        if (order.settled) return order.settled;
        BatchEvent event = Exchange(order);
        if (event.stop != StopReason::None) over_ = true;
        return event;
    }
}

void NumberBatch::Finish() {
    over_ = true;
    // A write that failed leaves its numbers in the journal file; a second try would only wait as long again.
    Collect();
    for (const Claimed& order : claimed_)
        if (!order.settled) released_.push_back(order.orderId);
    claimed_.clear();
    if (waiting_.empty() && released_.empty()) return;
    StartWrite(0);
    Collect();
}

// Numbers wait no longer than the run allows, and the next orders are claimed once a quarter of
// the window in hand is asked for, so the run seldom waits for a write. Once every order is
// claimed, the numbers go in as soon as they outnumber the orders left: few are left for the last
// write, which the run waits for, and the writes before it stay few.
bool NumberBatch::WriteDue() const {
    if (!waiting_.empty() && Clock::now() - lastWrite_ >= settings_.holdNumbers) return true;
    if (next_ >= ids_.size()) return !waiting_.empty() && waiting_.size() >= claimed_.size();
    return claimed_.size() <= ClaimWindow() * 3 / 4;
}

// A write claims at most twice the orders still in hand, so it ends before they are asked for
// while the window opens from its first size.
std::size_t NumberBatch::ClaimsWanted() const {
    const std::size_t window = ClaimWindow();
    if (claimed_.size() >= window) return 0;
    return std::min(window - claimed_.size(), std::max(kFirstWindow, 2 * claimed_.size()));
}

// The numbers that wait and the claims to let go go to the store's thread, which writes them with
// the next claims while this one goes on.
void NumberBatch::StartWrite(std::size_t claims) {
    writing_ = std::make_shared<Writing>();
    writing_->waiting = std::move(waiting_);
    writing_->released = std::move(released_);
    waiting_.clear();
    released_.clear();
    store_.Start([basis = basis_, writing = writing_, claims, next = next_](NumberStore& store) {
        writing->written = Transact(store, *basis, *writing, claims, next);
    });
    lastWrite_ = Clock::now();
}

// Takes the outcome of the write under way, waiting for it.
void NumberBatch::Collect() {
    if (!writing_) return;
    std::shared_ptr<Writing> writing = std::move(writing_);
    try {
        store_.Wait();
    } catch (const StoreStalled&) {
        // Still under way: it goes on writing into what it was given.
        writing_ = std::move(writing);
        throw;
    } catch (...) {
        // Its numbers wait on, safe in the journal file, for the next write.
        waiting_.insert(waiting_.begin(), writing->waiting.begin(), writing->waiting.end());
        released_.insert(released_.begin(), writing->released.begin(), writing->released.end());
        throw;
    }
    Written& written = writing->written;
    // The order file now holds every number the journal file holds, unless more came meanwhile.
    if (waiting_.empty()) journal_.Clear();
    next_ = written.next;
    for (Claimed& order : written.claimed) claimed_.push_back(std::move(order));
    for (const KeptNumber& k : written.kept) {
        qlk::os::Log("waybill number " + k.issued.number + " of order " + k.issued.tradeNo +
                     " kept in the journal: " + ReasonCode(k.reason));
        // A number replaced as the seller asked is no number the run failed to store.
        if (k.reason != KeptReason::Replaced) kept_.push_back(k);
    }
}

// The numbers that wait go into their orders, the claims of orders that got none go, and the next
// orders are claimed and their requests built: one transaction on the store's thread, touching
// nothing of the run but what it returns, as a busy file may make it run again.
NumberBatch::Written NumberBatch::Transact(NumberStore& store, const WriteBasis& basis, const Writing& writing,
                                           std::size_t claims, std::size_t next) {
    TADOConnection& db = store.Connection();
    Written written;
    store.InTransaction([&] {
        written = Written{.next = next};
        for (const Waiting& w : writing.waiting) {
            ColumnValues columns = w.columns;
            if (!w.routingText.empty()) AddRoutingColumns(columns, RoutingOfPrintDataText(w.routingText));
            StoreOutcome outcome = store.StoreOnEveryRow(w.issued, w.issued.previous, columns);
            written.kept.insert(written.kept.end(), outcome.kept.begin(), outcome.kept.end());
        }
        for (long long id : writing.released) store.Release(id);
        std::size_t taken = 0;
        // The data the claimed orders are read from: their numbers go into no other data.
        const std::int32_t stamp = qlk::data::StampOf(db);
        auto settle = [&](long long id, OrderOutcome outcome, std::string text = {}) {
            written.claimed.push_back(
                {.orderId = id, .settled = BatchEvent{.orderId = id, .outcome = outcome, .text = std::move(text)}});
        };
        while (taken < claims && written.next < basis.ids.size()) {
            const long long id = basis.ids[written.next++];
            const std::string held = HeldNumberOf(basis.settings, id);
            const ClaimResult claim = store.Claim(id, held);
            if (claim == ClaimResult::HeldElsewhere) {
                settle(id, OrderOutcome::HeldElsewhere);
                continue;
            }
            const std::optional<OrderRow> row = claim == ClaimResult::Claimed ? ReadOrderRow(db, id) : std::nullopt;
            if (!row) {
                settle(id, OrderOutcome::Numbered);
                continue;
            }
            Claimed order{.orderId = id,
                          .order = row->order,
                          .parcels = HoldsParcels(row->numbers),
                          .held = held,
                          .recipient = StoredRecipientKey(db, id),
                          .stamp = stamp};
            if (!HasContents(order.order.contents)) {
                // An order in refund without contents is not asked for.
                if (qlk::core::RefundHoldsLine(row->goods.refund)) {
                    store.Release(id);
                    settle(id, OrderOutcome::PassedOver);
                    continue;
                }
                order.order.contents = ComposeContents(basis.settings.contents, row->goods);
                db.Execute("update shou set 内件信息=? where id=?", {Variant(order.order.contents), Variant(id)});
            }
            ApplyInputs in = basis.settings.inputs;
            in.order = order.order;
            const PreparedRequest prepared =
                PrepareRequest(db, in, basis.settings.providerMode, kBatchRequest, [&](const ColumnValues& values) {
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
                store.Release(id);
                settle(id, OrderOutcome::NotSendable, prepared.refusal);
                continue;
            }
            order.request = prepared.text;
            order.districtIndex = prepared.districtIndex;
            written.claimed.push_back(std::move(order));
            ++taken;
        }
    });
    return written;
}

// As many orders as the run asks for in twice the time numbers may wait: a write has the orders
// still in hand to go on beside, other programs on the order file find the rest free, and the
// writes of a run of quick exchanges share few commits.
std::size_t NumberBatch::ClaimWindow() const {
    std::size_t window = kFirstWindow;
    if (exchangeTime_.count() > 0) window = 2 * static_cast<std::size_t>(settings_.holdNumbers / exchangeTime_) + 1;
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
    // The number's line has room before the number is asked for: on a full disk no request goes out.
    try {
        journal_.Reserve(Issued(order, {}));
    } catch (...) {
        released_.push_back(order.orderId);
        throw;
    }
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
    const NumberReply read = ReadNumberLeavingRouting(reply, style);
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
    // A print-component template's replies carry print data, not routing. Routing in a print data
    // text is read on the store's thread, beside the next exchanges.
    const bool printComponent = Contains(t.id, "cn") || t.zjid != 0;
    if (printComponent)
        Hold(order, *read.number, Routing{});
    else
        Hold(order, *read.number, read.routing, read.routingText);
    event.outcome = OrderOutcome::Fetched;
    event.number = *read.number;
    return event;
}

IssuedNumber NumberBatch::Issued(const Claimed& order, const std::string& number) const {
    return {.orderId = order.orderId,
            .tradeNo = order.order.tradeNo,
            .provider = settings_.providerMode,
            .templateName = settings_.templateTab,
            .number = number,
            .time = DateTimeToText(now_()),
            .previous = order.held,
            .recipient = order.recipient,
            .stamp = order.stamp};
}

// The number is written into the journal file at once; its order takes it with the next write.
// It waits for that write before the journal is written, so whatever the disk does with the
// journal, the run still holds it.
void NumberBatch::Hold(const Claimed& order, const std::string& number, const Routing& routing,
                       std::string routingText) {
    const IssuedNumber issued = Issued(order, number);
    waiting_.push_back(
        {issued, NumberedColumns(number, order.parcels, routing, settings_.templateTab, settings_.inputs.tmpl.wpid),
         std::move(routingText)});
    journal_.Append(issued);
}

}  // namespace qlk::waybill
