#pragma once
// Reading the file chosen for an import into the buffer table: the content,
// not the name, chooses the reader. A workbook goes through the workbook
// access; text is decoded by its byte-order mark (or as UTF-8 when it is
// valid UTF-8 and not plain ASCII, else GB18030, which reads GBK alike), cut
// into records and split into fields (at tabs when the header line holds
// more tabs than commas, else as comma text); a few short header names are
// replaced by the configured captions. Refusals are told to the user and leave the
// buffer table with one row.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QProgressBar;
class TParamL;

namespace platform {
class StringGrid;
}

// The reader a file went to; None when it was missing or refused.
enum class ImportReader { None, Text, Workbook };

// What the import reads at most.
inline constexpr qint64 kImportMaxFileSize = 128 * 1024 * 1024;
inline constexpr qsizetype kImportMaxLines = 1048576;
inline constexpr int kImportMaxHeaderFields = 256;
inline constexpr int kImportMaxFieldChars = 32767;

// Loads the file into the buffer, by its content; an empty file named .xls
// is refused with a message. The captions come from the
// settings; the bar is stepped while a workbook's sheet is read.
// `betweenSteps` runs where the windows get their turn (by default they just
// get it); it may raise to stop the reading.
ImportReader LoadImportFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                            QProgressBar* bar, const std::function<void()>& betweenSteps = {});
// The readers on their own: text as CSV, and a workbook's sheet "Sheet1$" (or
// its first sheet). False when the file was refused or could not be opened.
// Both give the windows their turns (through `betweenSteps` when given) while
// they read, check and decode the file.
bool LoadCsvFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                 const std::function<void()>& betweenSteps = {});
void LoadExcelFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                   QProgressBar* bar, const std::function<void()>& betweenSteps = {});

// The fields of one line, each trimmed: blanks stay inside a field, tabs and
// other control characters and commas separate fields, a field opening with
// a double quote right after the line's start or a comma runs to its closing
// quote (doubled quotes inside stand for one). Characters GBK lacks become "?".
QStringList SplitCsvFields(QStringView line);
// The same fields as comma text, which the plain comma-text split reads back.
QString SplitCsvLine(QStringView line);

// The file's text, by its byte-order mark; without one, UTF-8 when the bytes
// are valid UTF-8 holding some byte of 0x80 or above, otherwise GB18030 (which
// reads GBK text as GBK does).
QString DecodeImportText(const QByteArray& bytes);

// Replaces the short header names ("邮编", "分机", "邮件", "区号", "电话2",
// "业务") and the export's own names of the icon and order columns ("头像",
// "序列号") found in row 0 by their captions.
void ApplyHeaderAliases(platform::StringGrid& buffer, const TParamL& param);
