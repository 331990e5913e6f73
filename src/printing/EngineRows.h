#pragma once
// The own print engine's rows from order.dba, and its print marks written there.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/printengine/PrintRows.h"

class TADOConnection;

namespace qlk::printing {

class EngineRows : public qlk::print::PrintRows {
public:
    EngineRows();
    ~EngineRows() override;

    void Open(const std::string& folder) override;
    void Close() override;
    std::vector<qlk::print::Row> Templates(qlk::print::TemplateList list) override;
    std::vector<qlk::print::Row> Shops() override;
    std::vector<qlk::print::Row> Order(const std::string& id) override;
    std::vector<qlk::print::Row> Lines(const qlk::print::Row& head) override;
    std::vector<long long> TickedHeads(const SqlFragment& condition, const SqlFragment& order) override;
    std::vector<qlk::print::Row> Rows(const std::vector<long long>& ids) override;
    std::vector<qlk::print::Row> StockLines(const SqlFragment& condition) override;
    std::vector<long long> WaybillRows(const qlk::print::Row& head) override;
    std::vector<long long> NoteRows(const qlk::print::Row& head) override;
    void MarkWaybillsPrinted(const std::vector<qlk::print::PrintedWaybill>& orders, TDateTime printed) override;
    void MarkNotesPrinted(const std::vector<long long>& rows) override;

private:
    TADOConnection& Db();
    std::vector<qlk::print::Row> Read(const SqlFragment& sql);
    // Every row of the order of `head`, by its tid.
    std::vector<long long> RowsOfOrder(const qlk::print::Row& head);

    std::unique_ptr<TADOConnection> db_;
    // The stamp of the data TickedHeads read the batch's ids from.
    std::optional<std::int32_t> stamp_;
};

}  // namespace qlk::printing
