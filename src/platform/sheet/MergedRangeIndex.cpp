/*
 * Builds a segment tree over the columns where ranges begin or end, and answers which range holds
 * a cell. Build hangs each range on the few nodes that make up its columns, then sweeps down the
 * rows of each node to list which range takes them from where. Find climbs from the leaf of the
 * cell's column to the root, looks up the row at each node and keeps the range that begins first.
 * The spans hold indexes into the caller's ranges, so Find must be given the same vector,
 * unchanged, that Build was given.
 */
#include "platform/sheet/MergedRangeIndex.h"

#include <algorithm>
#include <bit>
#include <queue>

namespace qlk::sheet {

namespace {

// Where ranges overlap (a page's cell spanning into one that reaches down from above), a cell
// belongs to the one that took it first, as a reader meets them.
bool BeginsBefore(const CellRange& a, const CellRange& b) {
    return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.column < b.first.column;
}

}  // namespace

void MergedRangeIndex::Build(const std::vector<CellRange>& ranges, const std::function<void(std::uint64_t)>& charge) {
    *this = {};
    if (ranges.empty()) return;
    // Every charge comes before the first span is stored, so if one throws, spans_ is still empty
    // and Find answers kNone.
    charge(2 * ranges.size() * sizeof(std::int32_t));
    edges_.reserve(2 * ranges.size());
    for (const CellRange& range : ranges) {
        edges_.push_back(range.first.column);
        // One past the last column, so stretches are half-open: columns 1 to 3 and 3 to 5 give the
        // edges 1, 3, 4, 6.
        edges_.push_back(range.last.column + 1);
    }
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
    edges_.shrink_to_fit();
    // There is one stretch fewer than edges, rounded up to a power of two so that halving a node's
    // number gives its parent. Leaves are numbered from leaves_ and the root is 1.
    leaves_ = std::bit_ceil(edges_.size() - 1);
    const std::size_t nodes = 2 * leaves_;
    auto stretchOf = [&](int column) {
        return static_cast<std::size_t>(std::lower_bound(edges_.begin(), edges_.end(), column) - edges_.begin());
    };
    // Visits the nodes that together cover the range's columns, climbing from both ends. With
    // edges 1, 3, 4, 6 and 4 leaves, columns 1 to 3 start at low 4 and high 6 and need node 2
    // alone; columns 3 to 5 start at 5 and 7 and take nodes 5 and 6.
    auto eachNode = [&](const CellRange& range, auto&& visit) {
        std::size_t low = stretchOf(range.first.column) + leaves_, high = stretchOf(range.last.column + 1) + leaves_;
        for (; low < high; low /= 2, high /= 2) {
            if (low & 1) visit(low++);
            if (high & 1) visit(--high);
        }
    };

    // The ranges kept at each node, then listed node after node.
    charge((nodes + 1) * 2 * sizeof(std::uint32_t));
    std::vector<std::uint32_t> firstKept(nodes + 1, 0);
    for (const CellRange& range : ranges) eachNode(range, [&](std::size_t node) { ++firstKept[node + 1]; });
    // The counts become starting places, so node n's ranges lie from firstKept[n] up to
    // firstKept[n + 1].
    for (std::size_t node = 0; node < nodes; ++node) firstKept[node + 1] += firstKept[node];
    const std::uint64_t kept = firstKept[nodes];
    // Each kept range makes at most two spans of its node, and at most two events while they are
    // made.
    charge(kept * (sizeof(std::uint32_t) + 2 * sizeof(Span) + 2 * sizeof(std::int32_t) + sizeof(std::uint32_t)));
    std::vector<std::uint32_t> keptRanges(kept);
    {
        std::vector<std::uint32_t> next(firstKept.begin(), firstKept.end() - 1);
        for (std::uint32_t index = 0; index < ranges.size(); ++index)
            eachNode(ranges[index], [&](std::size_t node) { keptRanges[next[node]++] = index; });
    }

    // Each node's rows, stretch by stretch of rows, with the range that takes them there.
    nodeSpans_.assign(nodes + 1, 0);
    spans_.reserve(2 * kept);
    std::vector<std::int32_t> edgeRows;
    // The queue puts its greatest element on top, so the order is reversed to bring up the range
    // that begins first.
    auto later = [&](std::uint32_t a, std::uint32_t b) { return BeginsBefore(ranges[b], ranges[a]); };
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, decltype(later)> open(later);
    for (std::size_t node = 1; node < nodes; ++node) {
        nodeSpans_[node] = static_cast<std::uint32_t>(spans_.size());
        const auto first = keptRanges.begin() + firstKept[node], last = keptRanges.begin() + firstKept[node + 1];
        if (first == last) continue;
        std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return BeginsBefore(ranges[a], ranges[b]); });
        // The taker can change only where a range begins or just after one ends. With A on rows 1
        // to 4 and B on rows 2 to 6, the edge rows 1, 2, 5, 7 give the spans 1:A, 5:B, 7:kNone;
        // row 2 adds none, as A still holds it.
        edgeRows.clear();
        for (auto at = first; at != last; ++at) {
            edgeRows.push_back(ranges[*at].first.row);
            edgeRows.push_back(ranges[*at].last.row + 1);
        }
        std::sort(edgeRows.begin(), edgeRows.end());
        edgeRows.erase(std::unique(edgeRows.begin(), edgeRows.end()), edgeRows.end());
        std::uint32_t taking = kNone;
        auto coming = first;
        for (const std::int32_t row : edgeRows) {
            // Ended ranges are dropped only once they reach the top; one lying deeper cannot be
            // the taker yet.
            for (; coming != last && ranges[*coming].first.row <= row; ++coming) open.push(*coming);
            while (!open.empty() && ranges[open.top()].last.row < row) open.pop();
            const std::uint32_t taker = open.empty() ? kNone : open.top();
            if (taker == taking) continue;
            spans_.push_back({row, taker});
            taking = taker;
        }
        while (!open.empty()) open.pop();
    }
    nodeSpans_[nodes] = static_cast<std::uint32_t>(spans_.size());
    spans_.shrink_to_fit();
}

std::uint32_t MergedRangeIndex::Find(int row, int column, const std::vector<CellRange>& ranges) const {
    if (spans_.empty()) return kNone;
    const auto after = std::upper_bound(edges_.begin(), edges_.end(), column);
    // The column lies left of every range or right of them all.
    if (after == edges_.begin() || after == edges_.end()) return kNone;
    std::uint32_t found = kNone;
    for (std::size_t node = static_cast<std::size_t>(after - edges_.begin()) - 1 + leaves_; node >= 1; node /= 2) {
        const auto first = spans_.begin() + nodeSpans_[node], last = spans_.begin() + nodeSpans_[node + 1];
        const auto next = std::upper_bound(first, last, row, [](int r, const Span& span) { return r < span.firstRow; });
        // The row is above the node's first span, or the node has none.
        if (next == first) continue;
        const std::uint32_t range = (next - 1)->range;
        if (range != kNone && (found == kNone || BeginsBefore(ranges[range], ranges[found]))) found = range;
    }
    return found;
}

}  // namespace qlk::sheet
