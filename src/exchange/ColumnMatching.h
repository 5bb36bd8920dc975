#pragma once
// Filling the target table of an import from the buffer table: every target
// column takes the buffer column whose header bears the same text, so files
// may hold their columns in any order and columns the record lacks.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class StringGrid;
}

// The grouping levels the grouping dialog offers (bit k offers level k + 1)
// for an import of `kind` into a node at tree depth `level`: cards and local
// information one level at a root and none below it; staff as many levels as
// the ten a department tree holds leave below the node.
int GroupingLevelMask(int kind, int level);

// The headers of the grouping columns chosen in the dialog's six boxes, level
// 1 first: cards and local information take level 1 only; staff take level 1
// always and each deeper level that names a column.
QStringList GroupingHeaders(int kind, const QStringList& boxTexts);

// True when some header of the buffer, trimmed, equals some caption of the
// target's header row that is not empty, trimmed: the file has a column the
// import fills a field from.
bool HeaderNamesAField(const platform::StringGrid& buffer, const platform::StringGrid& target);

// Gives the target as many rows as the buffer and copies into each target
// column the first buffer column whose trimmed header equals the column's
// trimmed header, whole; a column headed "无" reads "无" in every row. When
// the two header rows are the same text for text, columns are copied by
// position. `step` runs once per target column and `beforeCompare` before
// each header comparison. A buffer with no data row leaves the target as it is.
void MatchColumns(const platform::StringGrid& buffer, platform::StringGrid& target,
                  const std::function<void()>& step = {},
                  const std::function<void()>& beforeCompare = {});
