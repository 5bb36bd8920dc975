/*
 * Sorts the data rows of a grid in place by one column: byText or byNumber builds one key per row
 * below the header, sortedRows turns the keys into a stable order of zero-based row indices, and
 * SortGridRows applies that order with row swaps under a single update scope, reporting where a
 * followed row ended up.
 */
#include "shell/GridSort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>
#include <vector>

#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace shell {

namespace {

// The row numbers 1..n-1 in sorted order. A stable sort never exchanges
// equal keys, so equal rows keep the order they had.
template <class Key, class Less>
std::vector<int> sortedRows(const std::vector<Key>& keys, Less less, bool ascending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (ascending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return less(keys[a], keys[b]); });
    } else {
        // Descending order swaps the arguments of less instead of reversing the result, so rows
        // with equal keys keep their original order in both directions.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return less(keys[b], keys[a]); });
    }
    return order;
}

std::vector<int> byText(const platform::StringGrid& grid, int column, bool ascending) {
    const QCollator collator;  // the user's locale, case-sensitive
    struct Key {
        bool empty;
        QCollatorSortKey sortKey;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(grid.rowCount() - 1));
    for (int row = 1; row < grid.rowCount(); ++row) {
        const QString& cell = grid.cell(column, row);
        keys.push_back({cell.isEmpty(), collator.sortKey(cell)});
    }
    return sortedRows(
        keys,
        [](const Key& a, const Key& b) {
            // An empty cell sorts before any non-empty one, and two empty cells compare equal; in
            // descending order the arguments swap, so empty cells come last.
            if (a.empty || b.empty) return a.empty && !b.empty;
            return a.sortKey.compare(b.sortKey) < 0;
        },
        ascending);
}

int integerOf(const QString& cell) {
    bool ok = false;
    const int value = TrimmedField(cell).toInt(&ok, 10);
    return ok ? value : 0;
}

std::vector<int> byNumber(const platform::StringGrid& grid, int column, bool ascending) {
    std::vector<int> keys;
    keys.reserve(std::size_t(grid.rowCount() - 1));
    for (int row = 1; row < grid.rowCount(); ++row)
        keys.push_back(integerOf(grid.cell(column, row)));
    return sortedRows(keys, std::less<int>(), ascending);
}

}  // namespace

int SortGridRows(platform::StringGrid& grid, int column, bool compareAsText, bool ascending,
                 int follow) {
    if (grid.rowCount() < 3 || column < 0 || column >= grid.colCount()) return follow;
    const std::vector<int> order =
        compareAsText ? byText(grid, column, ascending) : byNumber(grid, column, ascending);
    const auto followed = std::find(order.begin(), order.end(), follow - 1);
    // The order holds zero-based indices of data rows, so grid row follow is index follow - 1, and
    // its new position k becomes row k + 1; for example, follow 3 found at order[0] gives row 1. A
    // follow that is not found, such as -1, is returned unchanged.
    const int followedTo = followed == order.end() ? follow : int(followed - order.begin()) + 1;
    // Row k + 1 takes the row that was at order[k] + 1: each cycle of the
    // permutation is walked with swaps, so no row is copied.
    const platform::StringGrid::UpdateScope oneChange(grid);
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        std::size_t k = start;
        while (!placed[k]) {
            placed[k] = true;
            const std::size_t from = std::size_t(order[k]);
            // When the row this slot needs is the cycle's start, the earlier swaps have already
            // carried that row here, so the cycle ends.
            if (from == start) break;
            grid.swapRows(int(k) + 1, int(from) + 1);
            k = from;
        }
    }
    return followedTo;
}

}  // namespace shell
