#include "database/ExportLines.h"

#include <cstring>

#include "database/CommaText.h"
#include "database/StatusDigit.h"
#include "platform/AnsiText.h"

QString CellText(const DbResult& table, int row, int col) {
    const char* cell = table.cell(row, col);
    if (!cell) return QString();
    return platform::fromAnsi(QByteArray::fromRawData(cell, qsizetype(std::strlen(cell))));
}

bool CellIs(const DbResult& table, int row, int col, const char* text) {
    const char* cell = table.cell(row, col);
    return cell && std::strcmp(cell, text) == 0;
}

int FindColumn(const DbResult& table, const char* name) {
    for (int c = 0; c < table.cols(); ++c) {
        const char* column = table.cell(0, c);
        if (column && qstricmp(column, name) == 0) return c;
    }
    return -1;
}

std::vector<int> FindLayoutColumns(const DbResult& table, std::span<const LayoutField> layout) {
    std::vector<int> positions;
    positions.reserve(layout.size());
    for (const LayoutField& field : layout) {
        const int found = FindColumn(table, field.column);
        if (found < 0) return {};
        positions.push_back(found);
    }
    return positions;
}

void AppendLayoutLine(QString& line, const DbResult& table, int row,
                      std::span<const LayoutField> layout, const std::vector<int>& positions) {
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i > 0) line.append(u',');
        const int col = positions[i];
        switch (layout[i].form) {
            case FieldForm::Quoted:
                AppendQuotedField(line, CellText(table, row, col));
                break;
            case FieldForm::Bare:
                AppendBareField(line, CellText(table, row, col));
                break;
            case FieldForm::StatusDigit:
                line.append(StatusToHex(table.cell(row, col)));
                break;
        }
    }
}
