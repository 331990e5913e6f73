#include "core/domain/OrderWriters.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace qlk::core {

namespace {

constexpr std::size_t kJobCount = std::size(kOrderJobs);

constexpr std::size_t Index(OrderJob job) { return static_cast<std::size_t>(job); }

// Rows: the job running; columns: the job that would start beside it, in kOrderJobs' order.
// A print batch and a ship run write different columns of the orders each read, by id: they
// may run side by side. Every other pair writes what the other reads, or takes the files away.
constexpr bool kOverlap[kJobCount][kJobCount] = {
    //            Merge  Print  Import Numbers Ship   Backup Restore
    /* Merge    */ {false, false, false, false, false, false, false},
    /* Print    */ {false, false, false, false, true, false, false},
    /* Import   */ {false, false, false, false, false, false, false},
    /* Numbers  */ {false, false, false, false, false, false, false},
    /* Ship     */ {false, true, false, false, false, false, false},
    /* Backup   */ {false, false, false, false, false, false, false},
    /* Restore  */ {false, false, false, false, false, false, false},
};

struct Words {
    const char* running;  // "正在…"
    const char* run;      // "这次…完成"
    const char* start;    // "再…"
};

constexpr Words kWords[kJobCount] = {
    {"合并订单", "合并", "合并订单"},         {"打印订单", "打印", "打印"}, {"导入订单", "导入", "导入订单"},
    {"获取快递单号", "取号", "获取快递单号"}, {"发货", "发货", "发货"},     {"备份数据", "备份", "备份数据"},
    {"恢复数据", "恢复", "恢复数据"},
};

}  // namespace

bool MayOverlap(OrderJob running, OrderJob later) { return kOverlap[Index(running)][Index(later)]; }

std::string RefusalText(OrderJob running, OrderJob refused) {
    const Words& was = kWords[Index(running)];
    return std::string("正在") + was.running + "，请等这次" + was.run + "完成后再" + kWords[Index(refused)].start +
           "！";
}

struct OrderWriters::State {
    struct Watched {
        OrderJob job;
        std::function<bool()> running;
        bool lasting;  // Watch's, for the life of the table; TryBeginWhile's end with their job
    };
    std::map<int, OrderJob> holds;
    std::vector<Watched> watched;
    std::vector<std::pair<OrderJob, std::function<void()>>> waiting;
    int lastHold = 0;

    bool Running(OrderJob job) {
        for (const auto& [id, held] : holds)
            if (held == job) return true;
        bool running = false;
        std::erase_if(watched, [&](const Watched& w) {
            if (w.job != job) return false;
            const bool on = w.running && w.running();
            running = running || on;
            return !on && !w.lasting;
        });
        return running;
    }

    std::optional<OrderJob> Blocker(OrderJob job) {
        for (OrderJob other : kOrderJobs)
            if (!MayOverlap(other, job) && Running(other)) return other;
        return std::nullopt;
    }

    // Each start waiting when this began runs at most once; one that waits again stays for later.
    static void Recheck(const std::shared_ptr<State>& state) {
        for (std::size_t rounds = state->waiting.size(); rounds > 0; --rounds) {
            const auto free = std::find_if(state->waiting.begin(), state->waiting.end(),
                                           [&](const auto& w) { return !state->Blocker(w.first); });
            if (free == state->waiting.end()) return;
            const std::function<void()> start = std::move(free->second);
            state->waiting.erase(free);
            start();
        }
    }
};

OrderWriters::OrderWriters() : state_(std::make_shared<State>()) {}
OrderWriters::~OrderWriters() = default;

OrderWriters::Hold::Hold(Hold&& other) noexcept
    : state_(std::exchange(other.state_, {})), id_(std::exchange(other.id_, 0)) {}

OrderWriters::Hold& OrderWriters::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        Release();
        state_ = std::exchange(other.state_, {});
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void OrderWriters::Hold::Release() {
    const std::shared_ptr<State> state = std::exchange(state_, {}).lock();
    if (!state || state->holds.erase(id_) == 0) return;
    State::Recheck(state);
}

void OrderWriters::Watch(OrderJob job, std::function<bool()> running) {
    state_->watched.push_back({job, std::move(running), true});
}

bool OrderWriters::Running(OrderJob job) const { return state_->Running(job); }

std::optional<OrderJob> OrderWriters::Blocker(OrderJob job) const { return state_->Blocker(job); }

OrderWriters::Hold OrderWriters::TryBegin(OrderJob job) {
    if (state_->Blocker(job)) return {};
    const int id = ++state_->lastHold;
    state_->holds.emplace(id, job);
    return Hold(state_, id);
}

bool OrderWriters::TryBeginWhile(OrderJob job, std::function<bool()> running) {
    if (state_->Blocker(job)) return false;
    state_->watched.push_back({job, std::move(running), false});
    return true;
}

void OrderWriters::WhenFree(OrderJob job, std::function<void()> start) {
    state_->waiting.emplace_back(job, std::move(start));
}

bool OrderWriters::Waiting(OrderJob job) const {
    return std::any_of(state_->waiting.begin(), state_->waiting.end(), [job](const auto& w) { return w.first == job; });
}

void OrderWriters::Recheck() { State::Recheck(state_); }

}  // namespace qlk::core
