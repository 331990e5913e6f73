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
// Most jobs read orders at their start and write them later by id, with network exchanges or
// the list's reloads between: anything else writing those orders meanwhile is lost or marked
// wrongly (a ship run unticks and reloads the very rows a print batch walks, and writes gid and
// outb). A backup or restore takes the files whole. The pairs that may overlap:
// - an import writes only the rows it adds and takes out only those, and a download reads and
//   writes an order's stored rows within one step of its own transaction: the seller's edit of
//   an order by id falls before or after either, never inside;
// - 增单 writes fresh rows under a new tid that no running job has read; only the whole-file
//   jobs keep it back;
// - the start's purge deletes only archived orders printed past the keep-days, which an import,
//   a download's step or 增单 does not write; every job that may read them waits or is refused.
// The seller's edits and 增单 are done at once on the window's thread, so none runs beside another.
constexpr bool kOverlap[kJobCount][kJobCount] = {
    //                Merge  Print  Import Number Ship   Backup Restor Downl  Edit   New    Purge
    /* Merge     */ {false, false, false, false, false, false, false, false, false, true, false},
    /* Print     */ {false, false, false, false, false, false, false, false, false, true, false},
    /* Import    */ {false, false, false, false, false, false, false, false, true, true, true},
    /* Numbers   */ {false, false, false, false, false, false, false, false, false, true, false},
    /* Ship      */ {false, false, false, false, false, false, false, false, false, true, false},
    /* Backup    */ {false, false, false, false, false, false, false, false, false, false, false},
    /* Restore   */ {false, false, false, false, false, false, false, false, false, false, false},
    /* Download  */ {false, false, false, false, false, false, false, false, true, true, true},
    /* Edit      */ {false, false, true, false, false, false, false, true, true, true, false},
    /* NewOrder  */ {true, true, true, true, true, false, false, true, true, true, true},
    /* Purge     */ {false, false, true, false, false, false, false, true, false, true, false},
};

struct Words {
    const char* running;  // "正在…"
    const char* run;      // "这次…完成"
    const char* start;    // "再…"
};

constexpr Words kWords[kJobCount] = {
    {"合并订单", "合并", "合并订单"},         {"打印订单", "打印", "打印"},     {"导入订单", "导入", "导入订单"},
    {"获取快递单号", "取号", "获取快递单号"}, {"发货", "发货", "发货"},         {"备份数据", "备份", "备份数据"},
    {"恢复数据", "恢复", "恢复数据"},         {"下载订单", "下载", "下载订单"}, {"修改订单", "修改", "修改订单"},
    {"保存订单", "保存", "保存订单"},         {"整理数据", "整理", "整理数据"},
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
