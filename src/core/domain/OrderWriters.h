#pragma once
// The jobs of this program that write orders, which of them run, and the one table that says
// which may run beside which. A job the program starts itself (a merge) waits for the jobs that
// keep it back; one the user starts is refused with RefusalText.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qlk::core {

enum class OrderJob {
    Merge,       // the merge run after 下载, an import, 确定 or 自动合并订单
    PrintBatch,  // a batch of 快递单打印 or 发货单打印 and its print marks
    Import,      // 导入订单
    Numbers,     // a run that gets waybill numbers for the ticked orders
    Shipping,    // 发货
    Backup,      // 数据备份
    Restore,     // 数据恢复
    Download,    // 下载: the run's store of the shop's orders, up to the merge it asks for
    Edit,  // the seller's own change of listed orders: 修改订单's 确定, 分单, 删除订单, 取消电子面单号,
           // 一单多包, 批量备注, numbers typed or counted (录入快递单号, 获取单号, 单号递增/递减) and
           // 更新电子面单信息; done at once on the window's thread. 禁止修改 writes nothing.
    NewOrder,  // 增单 of a new order or a copy: fresh rows under a new tid, done at once
    Purge,     // the start's clean-up taking archived orders past the keep-days out of the working file
};

inline constexpr OrderJob kOrderJobs[] = {
    OrderJob::Merge,   OrderJob::PrintBatch, OrderJob::Import, OrderJob::Numbers,  OrderJob::Shipping, OrderJob::Backup,
    OrderJob::Restore, OrderJob::Download,   OrderJob::Edit,   OrderJob::NewOrder, OrderJob::Purge};

// Whether `later` may start while `running` goes on.
bool MayOverlap(OrderJob running, OrderJob later);

// What the user is told when `refused` cannot start while `running` goes on.
std::string RefusalText(OrderJob running, OrderJob refused);

class OrderWriters {
    struct State;

public:
    // A running job, ended when the hold is let go.
    class Hold {
    public:
        Hold() = default;
        ~Hold() { Release(); }
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        explicit operator bool() const { return !state_.expired(); }
        void Release();

    private:
        friend class OrderWriters;
        Hold(std::weak_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        int id_ = 0;
    };

    OrderWriters();
    ~OrderWriters();
    OrderWriters(const OrderWriters&) = delete;
    OrderWriters& operator=(const OrderWriters&) = delete;

    // A job whose owner tells whether it runs: it counts as running while `running` says so.
    void Watch(OrderJob job, std::function<bool()> running);
    bool Running(OrderJob job) const;
    // The running job that keeps `job` from starting now; none when it may start.
    std::optional<OrderJob> Blocker(OrderJob job) const;
    // Starts `job` when nothing keeps it back; an empty hold when something does.
    Hold TryBegin(OrderJob job);
    // Starts `job` while its owner says it runs; the owner's word ends it.
    bool TryBeginWhile(OrderJob job, std::function<bool()> running);
    // `start` runs once, when nothing keeps `job` back any more: at the end of a hold, or at a
    // Recheck for a job its owner ended. It starts the job itself, or waits again.
    void WhenFree(OrderJob job, std::function<void()> start);
    bool Waiting(OrderJob job) const;
    // Runs the waiting starts that nothing keeps back any more.
    void Recheck();

private:
    std::shared_ptr<State> state_;
};

}  // namespace qlk::core
