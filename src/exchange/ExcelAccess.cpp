#include "exchange/ExcelAccess.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <exception>
#include <vector>

#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"

using platform::XlsReader;

namespace {

const QString kConnectError = QStringLiteral("Error while connecting");
const QString kSheetError =
    QStringLiteral("打开Excel文件错误！请检查:\n1、ODBC驱动是否安装。\n2、表“Sheet1”是否存在。");
const QString kReadError = QStringLiteral("导入Excel数据错误！");
const QString kWriteError = QStringLiteral("导出数据出错:");
const QString kWritten = QStringLiteral("导出数据成功！");

void errorBox(const QString& text) {
    platform::MessageBox(text, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
}

// The sheet's cells, read whole before the grid is touched, so a sheet
// refused half way leaves the grid as it was.
struct SheetCells {
    std::vector<QStringList> rows;
    XlsReader::Status status = XlsReader::Status::Ok;
};

SheetCells readCells(const XlsReader& reader) {
    SheetCells sheet;
    sheet.rows.reserve(size_t(reader.rowCount()));
    for (int r = 0; r < reader.rowCount(); ++r) {
        QStringList row;
        row.reserve(reader.colCount());
        for (int c = 0; c < reader.colCount(); ++c) {
            QString text;
            sheet.status = reader.cellText(r, c, text);
            if (sheet.status != XlsReader::Status::Ok) return sheet;
            row.append(std::move(text));
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

}  // namespace

TExcel::TExcel(const QString& fileName, QProgressBar* progress, bool read)
    : Progress(progress), fileName_(fileName), read_(read) {}

TExcel::~TExcel() = default;

void TExcel::startProgress(int maximum) {
    if (!Progress) return;
    Progress->setRange(0, maximum);
    Progress->setValue(0);
}

void TExcel::stepProgress() {
    if (Progress) Progress->setValue(Progress->value() + 1);
    QCoreApplication::processEvents();
}

bool TExcel::openReader() {
    if (reader_ && reader_->isOpen()) return true;
    reader_ = std::make_unique<XlsReader>();
    return reader_->open(fileName_) == XlsReader::Status::Ok;
}

void TExcel::GetSheetNames(QStringList& names) {
    if (!read_) return;
    try {
        reader_ = std::make_unique<XlsReader>();
        const XlsReader::Status status = reader_->open(fileName_);
        // A file too large to open is a sheet that cannot be opened, not a
        // broken workbook.
        if (status == XlsReader::Status::TooLarge) return errorBox(kSheetError);
        if (status != XlsReader::Status::Ok) return errorBox(kConnectError);
        for (const QString& name : reader_->sheetNames()) names.append(name + u'$');
    } catch (const std::exception&) {
        errorBox(kConnectError);
    }
}

void TExcel::ReadSheet(const QString& fileName, const QString& sheetName,
                       platform::StringGrid* grid) {
    if (!QFileInfo::exists(fileName) || !grid) return;
    if (fileName != fileName_) {
        fileName_ = fileName;
        reader_.reset();
    }
    try {
        const QString name = sheetName.endsWith(u'$') ? sheetName.chopped(1) : sheetName;
        if (!openReader() || reader_->selectSheet(name) != XlsReader::Status::Ok)
            return errorBox(kSheetError);
        const SheetCells sheet = readCells(*reader_);
        if (sheet.status == XlsReader::Status::TooLarge) return errorBox(kSheetError);
        const int records = qMax(0, int(sheet.rows.size()) - 1);
        startProgress(qMax(1, records));
        grid->setColCount(qMax(1, reader_->colCount()));
        grid->setRowCount(records + 1);
        grid->setRowTexts(0, sheet.rows.empty() ? QStringList() : sheet.rows[0]);
        for (int r = 1; r <= records; ++r) {
            grid->setRowTexts(r, sheet.rows[size_t(r)]);
            stepProgress();
        }
        if (sheet.status != XlsReader::Status::Ok) errorBox(kReadError);
    } catch (const std::exception&) {
        errorBox(kReadError);
    }
}

void TExcel::WriteGrid(const QString&, platform::StringGrid* grid) {
    if (!grid || grid->rowCount() < 2) return;
    try {
        const int rows = grid->rowCount();
        const int cols = grid->colCount();
        if (rows > platform::kXlsMaxRows || cols > platform::kXlsMaxCols)
            return errorBox(kWriteError);
        startProgress(rows);
        const auto cell = [grid](int r, int c) -> QString {
            const QString& text = grid->cell(c, r);
            if (r == 0) return text.isEmpty() ? QString() : text;
            return text.isEmpty() ? QStringLiteral(" ") : text;
        };
        QList<QByteArray> stream;
        if (!platform::BuildXlsWorkbook(rows, cols, cell, stream, [this] { stepProgress(); }) ||
            !platform::SaveXlsWorkbook(fileName_, stream))
            return errorBox(kWriteError);
    } catch (const std::exception&) {
        return errorBox(kWriteError);
    }
    platform::MessageBox(kWritten, QApplication::applicationName(), platform::MB_OK);
}
