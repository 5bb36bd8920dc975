#include "support/XlsFiles.h"

#include <freexl.h>

#include <QFile>
#include <QtEndian>

bool writeXlsRows(const QString& path, const XlsRows& rows,
                  const platform::XlsExtraRecords* extras) {
    QList<QByteArray> stream;
    const int cols = rows.empty() ? 0 : int(rows[0].size());
    const auto cell = [&rows](int r, int c) { return rows[size_t(r)].value(c); };
    return platform::BuildXlsWorkbook(int(rows.size()), cols, cell, stream, {}, extras) &&
           platform::SaveXlsWorkbook(path, stream);
}

FreexlSheet readWithFreexl(const QString& path) {
    FreexlSheet sheet;
    const void* handle = nullptr;
    sheet.openResult = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (sheet.openResult == FREEXL_OK) {
        freexl_get_info(handle, FREEXL_CFBF_FAT_COUNT, &sheet.fatCount);
        freexl_select_active_worksheet(handle, 0);
        freexl_worksheet_dimensions(handle, &sheet.rows, &sheet.cols);
        for (unsigned int r = 0; r < sheet.rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < sheet.cols; ++c) {
                FreeXL_CellValue v;
                const bool text = freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK &&
                                  (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT);
                row.append(text ? QString::fromUtf8(v.value.text_value) : QStringLiteral("<?>"));
            }
            sheet.cells.push_back(row);
        }
    }
    if (handle) freexl_close(handle);
    return sheet;
}

qsizetype findBiffRecord(const QByteArray& bytes, uint16_t type, uint16_t length) {
    char head[4];
    qToLittleEndian(type, head);
    qToLittleEndian(length, head + 2);
    return bytes.indexOf(QByteArray(head, 4));
}
