/*
 * Finds columns by their caption and reads the selected grid row into a group, department or
 * category record. Headers are compared after trimming every character of code 0 to 32 from both
 * ends, and captions are compared as given. The reading functions share one template: each names
 * the settings record that holds its captions and the members to copy. The template finds the
 * column of each caption in the header built from those captions, then copies the cells of the
 * grid's current row.
 */
#include "database/GridRows.h"

#include <array>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "platform/StringGrid.h"

namespace {

bool isTrimmed(QChar c) {
    // Space and every control character count as trimmed: tab (9), LF (10) and space (32) go,
    // while '!' (33) stays.
    return c.unicode() <= 32;
}

}  // namespace

QStringView TrimmedView(QStringView text) {
    qsizetype first = 0, end = text.size();
    while (first < end && isTrimmed(text[first])) ++first;
    while (end > first && isTrimmed(text[end - 1])) --end;
    return text.mid(first, end - first);
}

QString TrimmedField(QStringView text) {
    return TrimmedView(text).toString();
}

// Most fields have nothing to trim: they are handed back shared, not copied.
QString TrimmedField(const QString& text) {
    const QStringView trimmed = TrimmedView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

int IndexOfLabel(const QStringList& headerFields, const QString& caption) {
    for (int i = 0; i < headerFields.size(); ++i)
        if (TrimmedView(headerFields[i]) == caption) return i;
    return -1;
}

int IndexOfLabel(const QString& header, const QString& caption) {
    return IndexOfLabel(SplitCommaText(header), caption);
}

int IndexOfGridLabel(const platform::StringGrid* grid, const QString& caption) {
    if (!grid) return -1;
    // Row 0 of the grid is taken as its header row.
    for (int c = 0; c < grid->colCount(); ++c)
        if (TrimmedView(grid->cell(c, 0)) == caption) return c;
    return -1;
}

namespace {

// Reads the named fields of the record from the grid's current row; the
// record is only written when every field has a column and a row is selected.
template <class R, std::size_t N>
bool readFromGrid(R& record, const platform::StringGrid* grid, R TParamL::*captionsOf,
                  const std::array<QString R::*, N>& members) {
    if (!grid || !ParamL) return false;
    const R& captions = (*ParamL).*captionsOf;
    // The header is built from the same captions record whose members are then looked up in it.
    const QStringList header = SplitCommaText(CaptionHeader(captions));
    std::array<int, N> columns{};
    for (std::size_t i = 0; i < N; ++i) {
        columns[i] = IndexOfLabel(header, captions.*members[i]);
        // Every column is found before any field is written, so a missing caption leaves the
        // record unchanged.
        if (columns[i] < 0) return false;
    }
    const int row = grid->row();
    // A negative row means no row is selected.
    if (row < 0) return false;
    // Cells are copied untrimmed.
    for (std::size_t i = 0; i < N; ++i) record.*members[i] = grid->cell(columns[i], row);
    return true;
}

}  // namespace

bool ReadGroupFromGrid(CARDGROUP& group, const platform::StringGrid* grid) {
    using G = CARDGROUP;
    const std::array members{&G::CardGroupName, &G::CardGroupId, &G::Level, &G::Stat};
    if (!readFromGrid(group, grid, &TParamL::CardGroupLabel, members)) return false;
    // Order is not read from the grid, and it is set only after a successful read.
    group.Order = "0";
    return true;
}

bool ReadDepartmentFromGrid(DEPARTMENT& department, const platform::StringGrid* grid) {
    using D = DEPARTMENT;
    const std::array members{&D::DepName,      &D::Leader,      &D::PhoneAreaCode, &D::Phone,
                             &D::Fax,          &D::Business,    &D::Address,       &D::Postcode,
                             &D::Anotherphone, &D::ParentDepId, &D::DepId,         &D::Level,
                             &D::Order,        &D::Stat};
    return readFromGrid(department, grid, &TParamL::DepartmentLabel, members);
}

bool ReadResourceGroupFromGrid(RESGROUP& category, const platform::StringGrid* grid) {
    using G = RESGROUP;
    const std::array members{&G::ResourceName, &G::ResourceId, &G::Level, &G::Stat};
    if (!readFromGrid(category, grid, &TParamL::ResGroupLabel, members)) return false;
    category.Order = "0";
    return true;
}
