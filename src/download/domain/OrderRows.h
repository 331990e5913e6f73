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

#include "platform/data/SqlFragment.h"
#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::download {

class OrderRow {
public:
    OrderRow() = default;
    OrderRow(std::int64_t id, std::map<std::string, Variant> stored) : id_(id), stored_(std::move(stored)) {}

    std::int64_t Id() const { return id_; }
    bool IsNew() const { return id_ == 0; }
    // The written value, else the stored one; null when neither.
    const Variant& Value(const std::string& column) const;
    std::string Text(const std::string& column) const { return Value(column).ToString(); }
    // A value that reads as no number counts as 0.
    double Number(const std::string& column) const;
    void Set(const std::string& column, Variant value) { written_[column] = std::move(value); }
    // Takes back a write: the column keeps its stored value.
    void Unset(const std::string& column) { written_.erase(column); }
    const std::map<std::string, Variant>& Written() const { return written_; }

private:
    std::int64_t id_ = 0;
    std::map<std::string, Variant> stored_, written_;
};

class OrderStore {
public:
    explicit OrderStore(const std::filesystem::path& orderFile);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    // The stored rows of the platform order `orderNo` wherever they lie in the list: its rows by
    // 订单号, head first (by line number, then by age). A row of a part the seller split off reads
    // 1 in "split_off".
    std::vector<OrderRow> RowsOf(const std::string& orderNo);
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
