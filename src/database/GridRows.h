#pragma once
// Finding a column by its caption, in a caption header or in the header row of
// a grid, and reading the current row of the list grid into a record.
#include <QString>
#include <QStringView>

namespace platform {
class StringGrid;
}

// The text without the characters of code 0 to 32 at either end.
QString TrimmedField(QStringView text);

// The position of the first field of the comma-text header that, trimmed,
// equals the caption exactly; -1 when none does. The caption is not trimmed.
int IndexOfLabel(const QString& header, const QString& caption);
// The first column whose row-0 cell, trimmed, equals the caption; -1 when none
// does or there is no grid.
int IndexOfGridLabel(const platform::StringGrid* grid, const QString& caption);
