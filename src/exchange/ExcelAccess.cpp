#include "exchange/ExcelAccess.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/WorkAside.h"
#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"

using platform::XlsReader;

namespace {

const QString kConnectError = QStringLiteral("Error while connecting");
const QString kOpenError = QStringLiteral("打开Excel文件错误！");
const QString kSheetError =
    kOpenError + QStringLiteral("请检查:\n1、ODBC驱动是否安装。\n2、表“Sheet1”是否存在。");
const QString kReadError = QStringLiteral("导入Excel数据错误！");
const QString kWriteError = QStringLiteral("导出数据出错:");
const QString kWritten = QStringLiteral("导出数据成功！");
const QString kTooManyRows = QStringLiteral("Excel工作簿最多保存65535条记录，请导出为CSV文件。");

void errorBox(const QString& text) {
    platform::MessageBox(text, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
}

// A workbook that cannot be read is refused with the reader's reason.
void refuseBox(const QString& problem) {
    errorBox(kOpenError + u'\n' + problem);
}

// The first cell cut to what a cell holds, and how many were cut.
struct CutCells {
    int row = 0;
    int col = 0;
    int count = 0;
};

// The reader's name of a sheet as GetSheetNames gives it ("Sheet1$").
QString readerSheetName(const QString& sheetName) {
    return sheetName.endsWith(u'$') ? sheetName.chopped(1) : sheetName;
}

// A cell longer than a workbook cell holds keeps its first 32,767
// characters; a surrogate pair is not split.
QString cutToCell(const QString& text) {
    int keep = platform::kXlsMaxCellChars;
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep);
}

void warnCut(const CutCells& cut, const platform::StringGrid& grid) {
    QString text = QStringLiteral("第%1条记录“%2”列的内容超过%3个字符，已截断为%3个字符。")
                       .arg(cut.row)
                       .arg(grid.cell(cut.col, 0))
                       .arg(platform::kXlsMaxCellChars);
    if (cut.count > 1) text += QStringLiteral("\n另有%1个单元格也已截断。").arg(cut.count - 1);
    platform::MessageBox(text, QStringLiteral("警告"), platform::MB_OK | platform::MB_ICONWARNING);
}

// The sheet's cells, read whole before the grid is touched, so a sheet
// refused half way leaves the grid as it was. Each row is one text with
// where each cell ends in it, as the grid keeps it: no text per cell.
struct SheetCells {
    std::vector<QString> rows;
    std::vector<std::uint32_t> ends;
    int cols = 0;
    XlsReader::Status status = XlsReader::Status::Ok;

    std::span<const std::uint32_t> rowEnds(int r) const {
        return std::span(ends).subspan(size_t(r) * size_t(cols), size_t(cols));
    }
};

// `recordRead` follows each record (the rows after the first).
SheetCells readCells(const XlsReader& reader, const std::function<void()>& recordRead) {
    SheetCells sheet;
    sheet.cols = reader.colCount();
    sheet.rows.reserve(size_t(reader.rowCount()));
    sheet.ends.reserve(size_t(reader.rowCount()) * size_t(sheet.cols));
    for (int r = 0; r < reader.rowCount(); ++r) {
        QString row;
        for (int c = 0; c < sheet.cols; ++c) {
            sheet.status = reader.appendCellText(r, c, row);
            if (sheet.status != XlsReader::Status::Ok) return sheet;
            sheet.ends.push_back(std::uint32_t(row.size()));
        }
        sheet.rows.push_back(std::move(row));
        if (r > 0) recordRead();
    }
    return sheet;
}

// The workbook goes to the disk off the window thread (file work only: no
// widget, no database), while the window's messages run (a busy window
// starts no command): writing and syncing megabytes takes a good part of a
// second.
bool saveWhileWindowPaints(const QString& path, const QList<QByteArray>& stream, QString* error) {
    return platform::RunAside(
        [&path, &stream, error] { return platform::SaveXlsWorkbook(path, stream, error); }, 20,
        [] { platform::BusyWindow::TakeEvents(); });
}

}  // namespace

TExcel::TExcel(const QString& fileName, QProgressBar* progress, bool read)
    : Progress(progress), fileName_(fileName), read_(read) {}

TExcel::~TExcel() = default;

void TExcel::startProgress(int maximum) {
    done_ = 0;
    pacer_.restart(maximum);
    if (!Progress) return;
    Progress->setRange(0, maximum);
    Progress->setValue(0);
}

// A step is shown, and window messages run, only when the pacer says it is
// worth it: doing both for every row cost more than the rows themselves.
void TExcel::stepProgress() {
    if (!pacer_.due(++done_)) return;
    if (Progress) Progress->setValue(int(done_));
    if (BetweenSteps)
        BetweenSteps();
    else
        platform::BusyWindow::TakeEvents();
}

// The windows get their turns while the file is read, checked and decoded,
// not only while the cells are.
void TExcel::newReader() {
    reader_ = std::make_unique<XlsReader>();
    reader_->setTurn([this] {
        if (BetweenSteps)
            BetweenSteps();
        else
            platform::BusyWindow::TakeEvents();
    });
}

bool TExcel::openReader() {
    if (reader_ && reader_->isOpen()) return true;
    newReader();
    return reader_->open(fileName_) == XlsReader::Status::Ok;
}

void TExcel::GetSheetNames(QStringList& names) {
    if (!read_) return;
    try {
        newReader();
        if (reader_->open(fileName_) != XlsReader::Status::Ok) return refuseBox(reader_->problem());
        for (const QString& name : reader_->sheetNames()) names.append(name + u'$');
    } catch (const std::exception&) {
        errorBox(kConnectError);
    }
}

bool TExcel::IsSheetHidden(const QString& sheetName) const {
    if (!reader_ || !reader_->isOpen()) return false;
    return reader_->sheetHidden(int(reader_->sheetNames().indexOf(readerSheetName(sheetName))));
}

void TExcel::ReadSheet(const QString& fileName, const QString& sheetName,
                       platform::StringGrid* grid) {
    if (!QFileInfo::exists(fileName) || !grid) return;
    if (fileName != fileName_) {
        fileName_ = fileName;
        reader_.reset();
    }
    try {
        const QString name = readerSheetName(sheetName);
        if (!openReader()) return refuseBox(reader_->problem());
        const XlsReader::Status selected = reader_->selectSheet(name);
        if (selected == XlsReader::Status::NoSheet) return errorBox(kSheetError);
        if (selected != XlsReader::Status::Ok) return refuseBox(reader_->problem());
        // The bar, and the windows' turns, follow the reading of the cells,
        // the long part; the grid is filled from memory afterwards.
        startProgress(qMax(1, reader_->rowCount() - 1));
        SheetCells sheet = readCells(*reader_, [this] { stepProgress(); });
        if (sheet.status == XlsReader::Status::TooLarge)
            return refuseBox(
                QStringLiteral("单元格的内容超过%1个字符。").arg(platform::kXlsMaxCellChars));
        const int records = qMax(0, int(sheet.rows.size()) - 1);
        if (records == 0 && sheet.status == XlsReader::Status::Ok)
            platform::MessageBox(QStringLiteral("工作表“%1”中没有可导入的记录。").arg(name),
                                 QStringLiteral("提示"),
                                 platform::MB_OK | platform::MB_ICONWARNING);
        grid->setColCount(qMax(1, reader_->colCount()));
        grid->setRowCount(records + 1);
        if (sheet.rows.empty())
            grid->setRowTexts(0, QStringList());
        else
            grid->setRowText(0, std::move(sheet.rows[0]), sheet.rowEnds(0));
        for (int r = 1; r <= records; ++r)
            grid->setRowText(r, std::move(sheet.rows[size_t(r)]), sheet.rowEnds(r));
        if (sheet.status != XlsReader::Status::Ok) errorBox(kReadError);
    } catch (const std::exception&) {
        errorBox(kReadError);
    }
}

void TExcel::WriteGrid(const QString&, platform::StringGrid* grid) {
    if (!grid || grid->rowCount() < 2) return;
    CutCells cut;
    try {
        const int rows = grid->rowCount();
        const int cols = grid->colCount();
        // Refused before anything is written, so an earlier file stays whole.
        if (rows > platform::kXlsMaxRows) {
            platform::MessageBox(kTooManyRows, QStringLiteral("提示"),
                                 platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        if (cols > platform::kXlsMaxCols)
            return errorBox(kWriteError +
                            QStringLiteral("Excel工作表最多%1列。").arg(platform::kXlsMaxCols));
        startProgress(rows);
        const auto cell = [grid, &cut](int r, int c) -> QString {
            const QString& text = grid->cell(c, r);
            if (text.size() > platform::kXlsMaxCellChars) {
                if (cut.count++ == 0) cut = {r, c, 1};
                return cutToCell(text);
            }
            if (r == 0) return text.isEmpty() ? QString() : text;
            return text.isEmpty() ? QStringLiteral(" ") : text;
        };
        QList<QByteArray> stream;
        if (!platform::BuildXlsWorkbook(rows, cols, cell, stream, [this] { stepProgress(); }))
            return errorBox(kWriteError + QStringLiteral("内容超出Excel工作簿的容量。"));
        QString error;
        if (!saveWhileWindowPaints(fileName_, stream, &error)) {
            qint64 bytes = 0;
            for (const QByteArray& piece : stream) bytes += piece.size();
            return errorBox(kWriteError + platform::WriteFailureText(fileName_, bytes, error));
        }
    } catch (const std::exception& e) {
        return errorBox(kWriteError + QString::fromLocal8Bit(e.what()));
    }
    if (cut.count > 0) warnCut(cut, *grid);
    platform::MessageBox(kWritten, QApplication::applicationName(), platform::MB_OK);
}
