#pragma once
// Finding the merged range over a cell in steps that grow with the logarithm of the ranges,
// however wide or many they are: a title merged across a whole row costs a look-up no more than
// a cell merged over two.
#include <cstdint>
#include <functional>
#include <vector>

namespace qlk::sheet {

// A cell by 1-based row and column.
struct CellPosition {
    int row, column;
    bool operator==(const CellPosition&) const = default;
};
// Cells from `first` through `last`.
struct CellRange {
    CellPosition first, last;
    bool operator==(const CellRange&) const = default;
};

class MergedRangeIndex {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Indexes `ranges`, which stay where they are. `charge` is told the bytes the index will take
    // before they are taken, and may refuse them by throwing.
    void Build(const std::vector<CellRange>& ranges, const std::function<void(std::uint64_t)>& charge);
    // Of the ranges that cover the cell, the one that begins first, by row and then column; kNone
    // when none does.
    std::uint32_t Find(int row, int column, const std::vector<CellRange>& ranges) const;

private:
    // From `firstRow` on, until the next span of its node, the cells of a node's columns belong
    // to `range`.
    struct Span {
        std::int32_t firstRow;
        std::uint32_t range;
    };
    // The columns where a range begins or ends after, sorted: between two of them each range
    // covers all the columns or none. The tree's leaves stand for these stretches; a range is
    // kept at the fewest nodes whose stretches make up its columns.
    std::vector<std::int32_t> edges_;
    std::size_t leaves_ = 0;
    std::vector<std::uint32_t> nodeSpans_;  // by node: where its spans begin in spans_
    std::vector<Span> spans_;
};

}  // namespace qlk::sheet
