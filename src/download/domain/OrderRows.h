#pragma once
// The order rows a download writes: each row as the mapping sees it (the stored values with its
// own writes on top), and the order file it reads them from and writes them to on a connection
// of its own.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contents/domain/MergedOrder.h"
#include "platform/data/SqlFragment.h"
#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::download {

// A row as the mapping sees it: the stored values with its own writes on top.
using OrderRow = qlk::contents::OrderRow;

class OrderStore {
public:
    explicit OrderStore(const std::filesystem::path& orderFile);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    // The stored rows of the platform order `orderNo` wherever they lie in the list: its rows by
    // 订单号, head first (by line number, then by age), each with where it stands in its order.
    std::vector<OrderRow> RowsOf(const std::string& orderNo);
    // The rows of other orders that a merge joined to the order `orderNo`.
    std::vector<OrderRow> RowsJoinedTo(const std::string& orderNo);
    // Every stored row of the order `tid`, whoever's lines they are.
    std::vector<OrderRow> RowsOfOrder(const std::string& tid);
    // The row's written columns: an update of the stored row, or a new row.
    void Write(const OrderRow& row);
    int Execute(const SqlFragment& statement);
    // Rows of a query, each a map of column to value.
    std::vector<std::map<std::string, Variant>> Select(const SqlFragment& statement);

    // Runs `write` as one step: what it wrote stays together or, when it raises, is undone before
    // the exception goes on. Steps gather in a transaction until Commit, so the file is written
    // in few commits and held for no network exchange.
    void Step(const std::function<void()>& write);
    void Commit();
    // Commits the steps when they have gathered for a while: a commit costs a disk flush, and a
    // download writes thousands of small steps. The file stays held at most that long beyond a
    // request.
    void CommitWhenDue();
    // Steps are written and not yet committed: the file is held, so nothing may wait for the
    // window, whose own writes would wait for this one.
    bool Holding() const { return open_; }
    // After a failure: commits the steps written before it (a commit that fails too is logged).
    void KeepWritten();

    // Commits what is written when the scope ends, whichever way: nothing written stays held while
    // the run goes on to steps that write through other connections.
    class Kept {
    public:
        explicit Kept(OrderStore& store) : store_(store) {}
        ~Kept() { store_.KeepWritten(); }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;

    private:
        OrderStore& store_;
    };

private:
    // The stored rows `condition` (one mark, bound to `orderNo`) selects, with their standing.
    std::vector<OrderRow> RowsWhere(const std::string& condition, const std::string& orderNo);
    // A write of the running step: the step's first waits until it is known to be its only one.
    void WriteInStep(SqlFragment statement);
    // Takes the running step's savepoint, and runs its first write under it.
    void SaveStep();

    std::unique_ptr<TADOConnection> connection_;
    bool open_ = false;
    bool inStep_ = false;
    bool stepSaved_ = false;
    std::optional<SqlFragment> heldWrite_;
    std::chrono::steady_clock::time_point began_{};
};

}  // namespace qlk::download
