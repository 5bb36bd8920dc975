#pragma once
// Workbook access shared by the import and the export: made for one file and
// one direction. Read mode lists the sheets and reads one sheet into a grid
// of texts, its first row as the column names; write mode writes a grid as a
// new workbook with one sheet "Sheet1". Failures are reported here, in the
// message boxes the user knows; nothing raises past this class.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ProgressPacer.h"

class QProgressBar;

namespace platform {
class StringGrid;
class XlsReader;
}  // namespace platform

class TExcel {
public:
    // Opens nothing yet. The progress bar (may be null) follows the records
    // read or rows written, in steps paced by ProgressPacer.
    TExcel(const QString& fileName, QProgressBar* progress, bool read);
    ~TExcel();
    TExcel(const TExcel&) = delete;
    TExcel& operator=(const TExcel&) = delete;

    // Appends the workbook's sheet names, each followed by "$" ("Sheet1$").
    void GetSheetNames(QStringList& names);
    // Whether a sheet (a name from GetSheetNames) is hidden in the workbook.
    bool IsSheetHidden(const QString& sheetName) const;
    // Reads the sheet (a name from GetSheetNames) into the grid: row 0 the
    // column names, one row per record, every value as text. A missing file
    // returns at once without a message; a sheet of no records says so.
    void ReadSheet(const QString& fileName, const QString& sheetName, platform::StringGrid* grid);
    // Writes the grid as the workbook's sheet "Sheet1": row 0 names the
    // columns, every further row is one record, an empty cell one blank. The
    // file is the one given to the constructor; a grid of a header only
    // writes nothing, one of more rows than a sheet holds is refused with a
    // message before anything is written. A cell longer than a workbook cell
    // holds is cut, with one warning naming the first such cell.
    void WriteGrid(const QString& fileName, platform::StringGrid* grid);

    QProgressBar* Progress;
    // Runs at each step shown, where the windows get their turn; by default
    // they just get it. It may raise to stop the job.
    std::function<void()> BetweenSteps;

private:
    void newReader();
    bool openReader();
    void startProgress(int maximum);
    void stepProgress();

    QString fileName_;
    bool read_;
    platform::ProgressPacer pacer_;
    qint64 done_ = 0;
    std::unique_ptr<platform::XlsReader> reader_;
};
