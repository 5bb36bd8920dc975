// The record-side list exports of the user database: the two category
// lists, call recordings, voice messages, call records and the picker lines.
#include "database/RecordExports.h"

#include <cstring>

#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ExportLines.h"

namespace {

constexpr int kVoiceRecordColumns = 9;
constexpr int kLeaveWordColumns = 6;
constexpr int kCallRecordColumns = 7;
constexpr int kPickerVoiceColumns = 8;
constexpr int kPickerLeaveWordColumns = 5;

bool cellEquals(const char* cell, const char* text) {
    return cell && std::strcmp(cell, text) == 0;
}

// A note of "(NULL)" is an SQL NULL that arrived as text.
QString noteText(const DbResult& table, int row, int col) {
    return CellIs(table, row, col, "(NULL)") ? QString() : CellText(table, row, col);
}

void appendQuotedCell(QString& line, const DbResult& table, int row, int col) {
    line.append(u',');
    AppendQuotedField(line, CellText(table, row, col));
}

void appendBareCell(QString& line, const DbResult& table, int row, int col) {
    line.append(u',');
    AppendBareField(line, CellText(table, row, col));
}

void appendQuotedText(QString& line, QStringView text) {
    line.append(u',');
    AppendQuotedField(line, text);
}

// Id, direction word, name, phone and call date: how call recordings and
// call records begin.
void appendCallStart(QString& line, const DbResult& table, int row) {
    AppendBareField(line, CellText(table, row, 0));
    appendQuotedText(line, CallDirectionWord(table.cell(row, 1)));
    for (int col = 2; col <= 4; ++col) appendQuotedCell(line, table, row, col);
}

void appendVoiceRecordLine(QString& line, const DbResult& table, int row) {
    appendCallStart(line, table, row);
    appendQuotedCell(line, table, row, 5);
    appendBareCell(line, table, row, 6);
    appendBareCell(line, table, row, 7);
    appendQuotedText(line, noteText(table, row, 8));
}

void appendLeaveWordLine(QString& line, const DbResult& table, int row) {
    AppendQuotedField(line, CellText(table, row, 0));
    appendQuotedCell(line, table, row, 1);
    appendQuotedCell(line, table, row, 2);
    appendBareCell(line, table, row, 3);
    appendQuotedCell(line, table, row, 4);
    appendQuotedText(line, CellIs(table, row, 5, "1") ? u"自动应答语" : u"");
}

void appendCallRecordLine(QString& line, const DbResult& table, int row) {
    appendCallStart(line, table, row);
    appendBareCell(line, table, row, 5);
    // Any other flag (the transient "2", empty or null) leaves the field out.
    if (CellIs(table, row, 6, "1"))
        appendQuotedText(line, u"有");
    else if (CellIs(table, row, 6, "0"))
        appendQuotedText(line, u"无");
}

void appendPickerVoiceLine(QString& line, const DbResult& table, int row) {
    line.append(u'0');
    appendQuotedCell(line, table, row, 0);
    appendQuotedCell(line, table, row, 1);
    appendQuotedText(line, PickerDirectionWord(table.cell(row, 2)));
    appendQuotedCell(line, table, row, 3);
    appendQuotedCell(line, table, row, 4);
    appendQuotedText(line, noteText(table, row, 5));
    appendQuotedCell(line, table, row, 6);
    appendBareCell(line, table, row, 7);
}

void appendPickerLeaveWordLine(QString& line, const DbResult& table, int row) {
    line.append(u"0 , , ,本地录音");
    for (int col = 0; col <= 3; ++col) appendQuotedCell(line, table, row, col);
    appendBareCell(line, table, row, 4);
}

template <class FormatRow>
void appendEveryRow(QStringList& list, const DbResult& table, FormatRow formatRow) {
    for (int r = 1; r <= table.rows(); ++r) {
        QString line;
        formatRow(line, table, r);
        list.append(line);
    }
}

}  // namespace

const char16_t* CallDirectionWord(const char* cell) {
    if (cellEquals(cell, "0")) return u"已接";
    if (cellEquals(cell, "1")) return u"已拨";
    return u"未接";
}

const char16_t* PickerDirectionWord(const char* cell) {
    if (cellEquals(cell, "0")) return u"已接电话";
    if (cellEquals(cell, "1")) return u"已拨电话";
    if (cellEquals(cell, "2")) return u"未接电话";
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
    DbResult table = Query(sql);
    const bool fits = table.cols() == kVoiceRecordColumns;
    return AppendResultLines(std::move(table), list, fits, QString::fromUtf16(kVoiceRecordHeader),
                             true, appendVoiceRecordLine);
}

int TDBApp::ExportLeaveWords(QStringList& list, const QString& sql) {
    DbResult table = Query(sql);
    const bool fits = table.cols() == kLeaveWordColumns;
    return AppendResultLines(std::move(table), list, fits, QString::fromUtf16(kLeaveWordHeader),
                             true, appendLeaveWordLine);
}

int TDBApp::ExportCallRecords(QStringList& list, const QString& sql) {
    DbResult table = Query(sql);
    const bool fits = table.cols() == kCallRecordColumns;
    return AppendResultLines(std::move(table), list, fits, QString::fromUtf16(kCallRecordHeader),
                             true, appendCallRecordLine);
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
