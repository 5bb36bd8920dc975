#pragma once
// The list grid's column of every captioned field of a record type: the
// field's position in the caption sequence of the settings, found once per
// save, never by searching the grid's own header.
#include <vector>

#include "core/RecordTypes.h"
#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace editing {

template <class R>
class ColumnMap {
public:
    // False when a caption is not found in the caption sequence.
    bool locate(const R& captions) {
        const QString header = CaptionHeader(captions);
        for (const auto& f : RecordLayout<R>::fields) {
            if (!f.key) continue;
            const int col = IndexOfLabel(header, captions.*f.field);
            if (col < 0) return false;
            columns_.push_back({f.field, col});
        }
        return true;
    }
    int operator[](QString R::*field) const {
        for (const auto& c : columns_)
            if (c.field == field) return c.col;
        return -1;
    }
    // The record of one grid row, every captioned field trimmed. Most cells
    // of a list are empty, and an empty cell leaves its field as it is.
    R record(const platform::StringGrid& grid, int row) const {
        R r;
        for (const auto& c : columns_) {
            const QStringView text = TrimmedView(grid.cellView(c.col, row));
            if (!text.isEmpty()) r.*c.field = text.toString();
        }
        return r;
    }

private:
    struct Column {
        QString R::*field;
        int col;
    };
    std::vector<Column> columns_;
};

}  // namespace editing
