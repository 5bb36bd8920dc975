#pragma once
// Sorting the rows of a string grid by one column.
namespace platform {
class StringGrid;
}

namespace shell {

// Sorts rows 1 to the last by the cells of `column`; rows with equal keys keep
// their order, in both directions, and every row moves whole. Text keys
// follow the user locale's case-sensitive collation, an empty text first;
// numeric keys are decimal integers, and a cell that is not one counts as 0.
// Returns the row where the row `follow` went (`follow` itself when no sort ran).
int SortGridRows(platform::StringGrid& grid, int column, bool compareAsText, bool ascending,
                 int follow = -1);

}  // namespace shell
