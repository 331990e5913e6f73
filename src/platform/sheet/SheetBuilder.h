#pragma once
// What every reader of a sheet shares: the collector of its cells, which keeps to the limits.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/TextSource.h"

namespace qlk::sheet {

// Collects the cells of a sheet and keeps to the limits: the format's last row and column, the
// bytes of the texts, and the room the cells take beside them.
class SheetBuilder {
    using Kind = SheetError::Kind;
    using Limit = SheetError::Limit;

public:
    SheetBuilder(const SheetLimits& limits, bool workbookBounds) : limits_(limits), workbookBounds_(workbookBounds) {}

    // Takes `bytes` more of the room the cells take beside their texts.
    void Charge(std::uint64_t bytes) {
        room_ += bytes;
        if (room_ > limits_.roomBytes)
            throw SheetError(
                Kind::TooLarge,
                "the cells take more than " + std::to_string(limits_.roomBytes) + " bytes beside their texts",
                Limit::Cells, limits_.roomBytes / kCellRoom);
    }
    // Whether a text growing to `bytes` still fits; it is charged once held.
    void CheckRoom(std::uint64_t bytes) const {
        if (text_ + bytes > limits_.heldBytes)
            throw SheetError(Kind::TooLarge, "a text grows past what the cells may hold", Limit::HeldBytes,
                             limits_.heldBytes);
    }
    // Keeps `text` for cells to name by the number returned.
    std::uint32_t Hold(std::string_view text) {
        ChargeText(text.size());
        Charge(sizeof(std::uint32_t));
        std::uint64_t room = 0;
        held_.push_back(sheet_.texts_.Add(text, room));
        placed_.push_back(false);
        Charge(room);
        return static_cast<std::uint32_t>(held_.size() - 1);
    }

    // A cell naming a held text; empty texts make no cell. A text held once for many cells is
    // stored once for each of them by whoever takes the cells, so each cell after the first
    // counts its bytes again.
    void Place(std::uint64_t row, std::uint64_t column, std::uint32_t text) {
        const std::uint32_t where = held_[text];
        const std::size_t bytes = sheet_.texts_.At(where).size();
        if (bytes == 0) return;
        CheckPlace(row, column);
        Charge(kCellRoom);
        if (placed_[text]) ChargeText(bytes);
        placed_[text] = true;
        sheet_.places_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), where});
    }
    void Set(std::uint64_t row, std::uint64_t column, std::string_view text) {
        if (text.empty()) return;
        CheckPlace(row, column);
        ChargeText(text.size());
        std::uint64_t room = kCellRoom;
        const std::uint32_t where = sheet_.texts_.Add(text, room);
        Charge(room);
        sheet_.places_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), where});
    }
    void FormulaWithoutResult(std::uint64_t row, std::uint64_t column) {
        CheckPlace(row, column);
        Charge(2 * sizeof(Sheet::Position));
        sheet_.formulasWithoutResult_.push_back({static_cast<int>(row) + 1, static_cast<int>(column) + 1});
    }
    // An array formula without its results, over the cells from (row, column) through (lastRow,
    // lastColumn), 0-based; what lies past the format's bounds is left out.
    void ArrayFormulaWithoutResult(std::uint64_t row, std::uint64_t column, std::uint64_t lastRow,
                                   std::uint64_t lastColumn) {
        CheckPlace(row, column);
        Charge(2 * sizeof(Sheet::Range));
        lastRow = std::clamp(lastRow, row, Rows() - 1);
        lastColumn = std::clamp(lastColumn, column, Columns() - 1);
        sheet_.arrayFormulasWithoutResult_.push_back(
            {{static_cast<int>(row) + 1, static_cast<int>(column) + 1},
             {static_cast<int>(lastRow) + 1, static_cast<int>(lastColumn) + 1}});
    }

    // Cells from (row, column) through (lastRow, lastColumn), 0-based, merged into one; what lies
    // past the format's bounds is left out. Returns the range's place, for EndMerge.
    std::size_t Merge(std::uint64_t row, std::uint64_t column, std::uint64_t lastRow, std::uint64_t lastColumn) {
        const std::uint64_t rows = Rows(), columns = Columns();
        if (row >= rows || column >= columns) return SIZE_MAX;
        lastRow = std::min(std::max(lastRow, row), rows - 1);
        lastColumn = std::min(std::max(lastColumn, column), columns - 1);
        if (lastRow == row && lastColumn == column) return SIZE_MAX;
        Charge(2 * sizeof(Sheet::MergedRange));
        sheet_.merged_.push_back({{static_cast<int>(row) + 1, static_cast<int>(column) + 1},
                                  {static_cast<int>(lastRow) + 1, static_cast<int>(lastColumn) + 1}});
        return sheet_.merged_.size() - 1;
    }
    // The range Merge placed at `place` ends at row `lastRow` (0-based), if not before.
    void EndMerge(std::size_t place, std::uint64_t lastRow) {
        if (place >= sheet_.merged_.size()) return;
        Sheet::Position& last = sheet_.merged_[place].last;
        last.row = std::min(last.row, static_cast<int>(lastRow) + 1);
    }

    void MarkCutShort() { sheet_.cutShort_ = true; }
    void MarkBadBytes(const TextSource& text) { sheet_.decoding_ = text.Findings(); }
    void MarkCellsOverLines(const Sheet::CellOverLines& first, std::size_t count) {
        sheet_.firstCellOverLines_ = first;
        sheet_.cellsOverLines_ = count;
    }
    void MarkLoneBreaks(LoneBreakDoubts doubts) { sheet_.loneBreaks_ = std::move(doubts); }

    Sheet Take() {
        auto& places = sheet_.places_;
        auto before = [](const Sheet::Place& a, const Sheet::Place& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Writers put cells in order; a cell given twice keeps its last text. A sort holds the
        // places twice for a while.
        if (!std::is_sorted(places.begin(), places.end(), before)) {
            Charge(places.size() * sizeof(Sheet::Place));
            std::stable_sort(places.begin(), places.end(), before);
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (kept > 0 && !before(places[kept - 1], places[i]))
                places[kept - 1] = places[i];
            else
                places[kept++] = places[i];
        }
        places.resize(kept);
        sheet_.rowCount_ = places.empty() ? 0 : static_cast<int>(places.back().row) + 1;
        auto& formulas = sheet_.formulasWithoutResult_;
        auto earlier = [](const Sheet::Position& a, const Sheet::Position& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        if (!std::is_sorted(formulas.begin(), formulas.end(), earlier))
            std::sort(formulas.begin(), formulas.end(), earlier);
        formulas.erase(std::unique(formulas.begin(), formulas.end()), formulas.end());
        TakeMerges();
        return std::move(sheet_);
    }

private:
    // Ranges reach no further down than the sheet's rows; a range that no longer covers two
    // cells is none.
    void TakeMerges() {
        auto& merged = sheet_.merged_;
        for (Sheet::MergedRange& range : merged) range.last.row = std::min(range.last.row, sheet_.rowCount_);
        std::erase_if(merged, [](const Sheet::MergedRange& range) {
            return range.last.row < range.first.row ||
                   (range.last.row == range.first.row && range.last.column == range.first.column);
        });
        auto before = [](const Sheet::MergedRange& a, const Sheet::MergedRange& b) {
            return a.first.column != b.first.column ? a.first.column < b.first.column : a.first.row < b.first.row;
        };
        if (!std::is_sorted(merged.begin(), merged.end(), before)) std::sort(merged.begin(), merged.end(), before);
        sheet_.mergeIndex_.Build(merged, [this](std::uint64_t bytes) { Charge(bytes); });
    }

    // The rows and columns the format has.
    std::uint64_t Rows() const { return workbookBounds_ ? kMaxSheetRows : UINT32_MAX / 2; }
    std::uint64_t Columns() const { return workbookBounds_ ? kMaxSheetColumns : UINT32_MAX / 2; }
    void CheckPlace(std::uint64_t row, std::uint64_t column) const {
        const std::uint64_t rows = Rows(), columns = Columns();
        if (row >= rows)
            throw SheetError(Kind::TooLarge, "a cell in row " + std::to_string(row + 1), Limit::Rows, rows);
        if (column >= columns)
            throw SheetError(Kind::TooLarge, "a cell in column " + std::to_string(column + 1), Limit::Columns, columns);
    }

    // Takes `bytes` more of the cells' texts.
    void ChargeText(std::uint64_t bytes) {
        text_ += bytes;
        if (text_ > limits_.heldBytes)
            throw SheetError(Kind::TooLarge,
                             "the cells' texts hold more than " + std::to_string(limits_.heldBytes) + " bytes",
                             Limit::HeldBytes, limits_.heldBytes);
    }

    const SheetLimits& limits_;
    const bool workbookBounds_;
    Sheet sheet_;
    std::vector<std::uint32_t> held_;  // by held text: where it stands
    std::vector<bool> placed_;         // by held text: whether a cell names it
    std::uint64_t text_ = 0, room_ = 0;
};

inline void ThrowIfCancelled(const SheetLimits& limits) {
    if (limits.cancel && limits.cancel->load())
        throw SheetError(SheetError::Kind::Cancelled, "the reading was cancelled");
}

}  // namespace qlk::sheet
