#pragma once
// Finding a column by its caption, in a caption header or in the header row of
// a grid, and reading the current row of the list grid into a record.
#include <QString>
#include <QStringList>
#include <QStringView>

#include "core/RecordTypes.h"

namespace platform {
class StringGrid;
}

// The text without the characters of code 0 to 32 at either end.
QStringView TrimmedView(QStringView text);
QString TrimmedField(QStringView text);
QString TrimmedField(const QString& text);

// The position of the first field of the comma-text header that, trimmed,
// equals the caption exactly; -1 when none does. The caption is not trimmed.
int IndexOfLabel(const QString& header, const QString& caption);
// The same over a header already split, for looking up several captions in it.
int IndexOfLabel(const QStringList& headerFields, const QString& caption);
// The first column whose row-0 cell, trimmed, equals the caption; -1 when none
// does or there is no grid.
int IndexOfGridLabel(const platform::StringGrid* grid, const QString& caption);

// Fill the record from the current row of the list grid, each field from the
// column of its caption in the caption header of the settings, cells as they
// stand. False, with the record untouched, when there is no grid, no settings,
// a caption has no column or no row is selected. The order field becomes "0"
// for groups and categories.
bool ReadGroupFromGrid(CARDGROUP& group, const platform::StringGrid* grid);
bool ReadDepartmentFromGrid(DEPARTMENT& department, const platform::StringGrid* grid);
bool ReadResourceGroupFromGrid(RESGROUP& category, const platform::StringGrid* grid);
