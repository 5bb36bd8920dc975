// The record-side list exports of the user database: the two category
// lists, call recordings, voice messages, call records and the picker lines.
#include "database/RecordExports.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ExportLines.h"
#include "platform/AnsiText.h"

namespace {

constexpr int kVoiceRecordColumns = 9;
constexpr int kLeaveWordColumns = 6;
constexpr int kCallRecordColumns = 7;
constexpr int kPickerVoiceColumns = 8;
constexpr int kPickerLeaveWordColumns = 5;
const char* const kDirectionDigits[] = {"0", "1", "2"};

// The recording flag of a call record: "1" recorded, "0" not.
constexpr const char16_t* kRecordedWord = u"有";
constexpr const char16_t* kNotRecordedWord = u"无";

// The cells of one row of a result, in the order of its columns.
using Cells = TDBManage::RowCells;

// A note of "(NULL)" is an SQL NULL that arrived as text.
QString noteText(const char* cell) {
    return CellIs(cell, "(NULL)") ? QString() : CellText(cell);
}

// A cell's text on its way into a line: one buffer for every cell of an
// export, so a long export takes no storage per cell.
QStringView decoded(const char* cell) {
    thread_local QString scratch;
    return CellText(cell, scratch);
}

void appendQuotedCell(QString& line, const char* cell) {
    line.append(u',');
    AppendQuotedField(line, decoded(cell));
}

void appendBareCell(QString& line, const char* cell) {
    line.append(u',');
    AppendBareField(line, decoded(cell));
}

void appendQuotedText(QString& line, QStringView text) {
    line.append(u',');
    AppendQuotedField(line, text);
}

// Id, direction word, name, phone and call date: how call recordings and
// call records begin.
void appendCallStart(QString& line, Cells row) {
    AppendBareField(line, decoded(row[0]));
    appendQuotedText(line, CallDirectionWord(row[1]));
    for (int col = 2; col <= 4; ++col) appendQuotedCell(line, row[col]);
}

void appendVoiceRecordLine(QString& line, Cells row) {
    appendCallStart(line, row);
    appendQuotedCell(line, row[5]);
    appendBareCell(line, row[6]);
    appendBareCell(line, row[7]);
    appendQuotedText(line, noteText(row[8]));
}

void appendLeaveWordLine(QString& line, Cells row) {
    AppendQuotedField(line, CellText(row[0]));
    appendQuotedCell(line, row[1]);
    appendQuotedCell(line, row[2]);
    appendBareCell(line, row[3]);
    appendQuotedCell(line, row[4]);
    appendQuotedText(line, CellIs(row[5], "1") ? u"自动应答语" : u"");
}

void appendCallRecordLine(QString& line, Cells row) {
    appendCallStart(line, row);
    appendBareCell(line, row[5]);
    // Any other flag (the transient "2", empty or null) leaves the field out.
    if (CellIs(row[6], "1"))
        appendQuotedText(line, kRecordedWord);
    else if (CellIs(row[6], "0"))
        appendQuotedText(line, kNotRecordedWord);
}

// The same lines made in the ANSI code page, for the streamed exports: the
// bytes toAnsi gives for the line's text, without each cell being decoded
// and encoded again on its way into the file.

// A fixed word of the lists, quoted after its comma; the few words there are
// are encoded once.
const QByteArray& quotedWordAnsi(const char16_t* word) {
    struct Encoded {
        const char16_t* word;
        QByteArray bytes;
    };
    static const std::vector<Encoded> encoded = [] {
        std::vector<Encoded> words;
        for (const char16_t* known :
             {CallDirectionWord("0"), CallDirectionWord("1"), CallDirectionWord(nullptr),
              kRecordedWord, kNotRecordedWord}) {
            QString text;
            appendQuotedText(text, known);
            words.push_back({known, platform::toAnsi(text)});
        }
        return words;
    }();
    for (const Encoded& known : encoded)
        if (known.word == word) return known.bytes;
    static const QByteArray none;
    return none;
}

// Room for the words a line holds besides its cells.
constexpr qsizetype kWordRoom = 32;

void writeCallStartAnsi(AnsiLineWriter& out, Cells row) {
    out.field(0, FieldForm::Bare);
    out.bytes(quotedWordAnsi(CallDirectionWord(row[1])));
    for (int col = 2; col <= 4; ++col) {
        out.comma();
        out.field(col, FieldForm::Quoted);
    }
}

void appendVoiceRecordAnsi(QByteArray& line, Cells row) {
    AnsiLineWriter out(line, row, kVoiceRecordColumns, kWordRoom);
    writeCallStartAnsi(out, row);
    out.comma();
    out.field(5, FieldForm::Quoted);
    out.comma();
    out.field(6, FieldForm::Bare);
    out.comma();
    out.field(7, FieldForm::Bare);
    out.comma();
    out.fieldOrEmpty(8, CellIs(row[8], "(NULL)"), FieldForm::Quoted);
}

void appendCallRecordAnsi(QByteArray& line, Cells row) {
    AnsiLineWriter out(line, row, kCallRecordColumns, kWordRoom);
    writeCallStartAnsi(out, row);
    out.comma();
    out.field(5, FieldForm::Bare);
    if (CellIs(row[6], "1"))
        out.bytes(quotedWordAnsi(kRecordedWord));
    else if (CellIs(row[6], "0"))
        out.bytes(quotedWordAnsi(kNotRecordedWord));
}

void appendPickerVoiceLine(QString& line, Cells row) {
    line.append(u'0');
    appendQuotedCell(line, row[0]);
    appendQuotedCell(line, row[1]);
    appendQuotedText(line, PickerDirectionWord(row[2]));
    appendQuotedCell(line, row[3]);
    appendQuotedCell(line, row[4]);
    appendQuotedText(line, noteText(row[5]));
    appendQuotedCell(line, row[6]);
    appendBareCell(line, row[7]);
}

void appendPickerLeaveWordLine(QString& line, Cells row) {
    line.append(u"0 , , ,本地录音");
    for (int col = 0; col <= 3; ++col) appendQuotedCell(line, row[col]);
    appendBareCell(line, row[4]);
}

template <class FormatRow>
void appendEveryRow(QStringList& list, const DbResult& table, FormatRow formatRow) {
    for (int r = 1; r <= table.rows(); ++r) {
        QString line;
        formatRow(line, table.rowCells(r));
        list.append(line);
    }
}

// An export of a whole result whose rows are formatted from their cells.
template <class FormatRow>
int appendRowLines(DbResult table, QStringList& list, int cols, const char16_t* header,
                   FormatRow formatRow) {
    const bool fits = table.cols() == cols;
    return AppendResultLines(
        std::move(table), list, fits, QString::fromUtf16(header), true,
        [&](QString& line, const DbResult& t, int row) { formatRow(line, t.rowCells(row)); });
}

}  // namespace

const char16_t* CallDirectionWord(const char* cell) {
    if (CellIs(cell, "0")) return u"已接";
    if (CellIs(cell, "1")) return u"已拨";
    return u"未接";
}

const char16_t* PickerDirectionWord(const char* cell) {
    if (CellIs(cell, "0")) return u"已接电话";
    if (CellIs(cell, "1")) return u"已拨电话";
    if (CellIs(cell, "2")) return u"未接电话";
    return u"";
}

int TDBApp::ExportRecordGroups(QStringList& list) {
    list.append(QString::fromUtf16(kRecordKindHeader));
    const char16_t* names[] = {u"已接电话录音", u"已拨电话录音", u"未接电话录音"};
    for (int id = 0; id < 3; ++id) {
        QString line(u' ');
        AppendQuotedField(line, QStringLiteral("  %1  ").arg(QString::fromUtf16(names[id])));
        list.append(line.append(QStringLiteral(", %1, 0, 0, 0 ").arg(id)));
    }
    return 1;
}

int TDBApp::ExportThjlGroups(QStringList& list) {
    list.append(QString::fromUtf16(kRecordKindHeader));
    const char16_t* names[] = {u"未接电话", u"已接电话", u"已拨电话"};
    for (int id = 0; id < 3; ++id)
        list.append(QuotedField(names[id]).append(QStringLiteral(",%1,0,0,0").arg(id)));
    return 1;
}

int TDBApp::ExportVoiceRecords(QStringList& list, const QString& sql) {
    return appendRowLines(Query(sql), list, kVoiceRecordColumns, kVoiceRecordHeader,
                          appendVoiceRecordLine);
}

int TDBApp::ExportLeaveWords(QStringList& list, const QString& sql) {
    return appendRowLines(Query(sql), list, kLeaveWordColumns, kLeaveWordHeader,
                          appendLeaveWordLine);
}

int TDBApp::ExportCallRecords(QStringList& list, const QString& sql) {
    return appendRowLines(Query(sql), list, kCallRecordColumns, kCallRecordHeader,
                          appendCallRecordLine);
}

int TDBApp::ExportVoiceRecords(ListFileWriter& file, const QString& sql) {
    return StreamQueryLines(*this, sql, kVoiceRecordColumns, QString::fromUtf16(kVoiceRecordHeader),
                            file, appendVoiceRecordAnsi);
}

int TDBApp::ExportLeaveWords(ListFileWriter& file, const QString& sql) {
    return StreamQueryLines(*this, sql, kLeaveWordColumns, QString::fromUtf16(kLeaveWordHeader),
                            file, appendLeaveWordLine);
}

int TDBApp::ExportCallRecords(ListFileWriter& file, const QString& sql) {
    return StreamQueryLines(*this, sql, kCallRecordColumns, QString::fromUtf16(kCallRecordHeader),
                            file, appendCallRecordAnsi);
}

int TDBApp::ExportCallRecordsByDirection(ListFileWriter& all,
                                         ListFileWriter* const (&byDirection)[3],
                                         int (&directionRows)[3], const QString& sql) {
    std::fill(std::begin(directionRows), std::end(directionRows), 0);
    const QString header = QString::fromUtf16(kCallRecordHeader);
    const auto lineInto = [&](ListFileWriter& file, int& rows, QByteArrayView line) {
        if (rows++ == 0) {
            file.line().append(header);
            file.endLine();
        }
        file.ansiLine().append(line);
        file.endAnsiLine();
    };
    // Each row is formatted once, into the first file, and copied from there.
    const int rowsAll = StreamQueryLines(
        *this, sql, kCallRecordColumns + 1, header, all, [&](QByteArray& into, Cells row) {
            const qsizetype start = into.size();
            appendCallRecordAnsi(into, row);
            const QByteArrayView line = QByteArrayView(into).sliced(start);
            for (int direction = 0; direction < 3; ++direction) {
                if (!CellIs(row[kCallRecordColumns], kDirectionDigits[direction])) continue;
                if (byDirection[direction])
                    lineInto(*byDirection[direction], directionRows[direction], line);
                break;
            }
        });
    if (rowsAll == 0) std::fill(std::begin(directionRows), std::end(directionRows), 0);
    return rowsAll;
}

int TDBApp::ExportCallList(QStringList& list, const QString& voiceSql,
                           const QString& leaveWordSql) {
    if (voiceSql.isEmpty() && leaveWordSql.isEmpty()) return 0;
    if (!IsOpen()) return 0;
    {
        const DbResult voices = Query(voiceSql);
        if (voices.cols() == kPickerVoiceColumns)
            appendEveryRow(list, voices, appendPickerVoiceLine);
    }
    const DbResult leaveWords = Query(leaveWordSql);
    // A result with fewer columns than the line needs is passed over.
    if (leaveWords.cols() >= kPickerLeaveWordColumns)
        appendEveryRow(list, leaveWords, appendPickerLeaveWordLine);
    return leaveWords.rows();
}
