#pragma once
// A main window logged in as "bench" on a user database seeded by the given
// statements (through the database object, so texts are stored as GBK),
// shown at its design size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

// {G} card groups, {D} departments and {C} cards spread over the groups: the
// address book that the card tree benchmarks seed (statements of a seed list).
#define TC_BENCH_CARD_TREE_SEED                                                                       \
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {G}) "                  \
    "INSERT INTO GrpCard SELECT i, 0, '分组' || i, i, 0 FROM n",                                      \
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {D}) "              \
        "INSERT INTO Department SELECT i, 0, 0, '部门' || i, '', '', '', '', '', '', '', '', i, "   \
        "0 "                                                                                          \
        "FROM n",                                                                                     \
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {C}) "              \
        "INSERT INTO BusinessCard SELECT i, i % {G} + 1, '0', '张' || i, '经理', '某某公司', " \
        "'1390000' || i, '', '6543' || i, '', '801', '', '', '', 'z' || i || '@example.com', "        \
        "'100000', '010', '北京市朝阳区一号', 'z', '', '', '销售部', i, 0 FROM n"

struct BenchWorkspace {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> window;

    explicit BenchWorkspace(const QStringList& seed) {
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        ParamL->SetUserName(QStringLiteral("bench"));
        window->OpenUserWorkspace();
        for (const QString& sql : seed) DBApp->Exec(sql);
        window->resize(1308, 723);
        window->show();
    }
    ~BenchWorkspace() {
        window.reset();
        frmMain = nullptr;
    }
};

// The seed statements with each "{X}" placeholder replaced by its count.
template <std::size_t N>
QStringList SeedStatements(const char* const (&sql)[N],
                           std::initializer_list<std::pair<const char*, int>> counts) {
    QStringList statements;
    for (const char* text : sql) {
        QString statement = QString::fromUtf8(text);
        for (const auto& [name, count] : counts) statement.replace(name, QString::number(count));
        statements << statement;
    }
    return statements;
}

// Steps through every row of a query on a bare connection, reading each
// column's text; answers the rows, or -1 when the statement is refused.
inline int RunBareQuery(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// What the record view reads when it shows the call list: its six category
// queries (three call directions, three recording directions) and the shown
// list's query (every call), each row stepped; answers the rows read.
inline int RecordViewQueriesBare(sqlite3* db) {
    const QString voices = QStringLiteral(
        "SELECT VoiceRecord.VRec_Id, CallRecord.CRec_Dir, CallRecord.CRec_Name, "
        "CallRecord.CRec_Phone, CallRecord.CRec_CallDate, VoiceRecord.VRec_RecDate, "
        "VoiceRecord.VRec_RecSeconds, VoiceRecord.VRec_RecFile, VoiceRecord.VRec_Note FROM "
        "CallRecord, VoiceRecord WHERE CallRecord.CRec_Id = VoiceRecord.CRec_Id AND "
        "CallRecord.CRec_Dir = %1 ORDER BY VoiceRecord.VRec_id DESC");
    const QString calls = QStringLiteral(
        "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate, CRec_CallSeconds, "
        "CRec_recFile FROM CallRecord %1 ORDER BY CRec_Id DESC");
    int rows = 0;
    for (int k = 0; k < 3; ++k) {
        rows += RunBareQuery(db, voices.arg(k).toUtf8());
        rows += RunBareQuery(db, calls.arg(QStringLiteral("WHERE CRec_Dir = %1").arg(k)).toUtf8());
    }
    return rows + RunBareQuery(db, calls.arg(QString()).toUtf8());
}

// A size line of /proc/self/status ("VmHWM:" the peak resident size since
// the last ResetPeakMemory, "VmRSS:" the present one) in KiB, or 0.
inline long StatusKiB(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The peak resident size starts again from the present one.
inline void ResetPeakMemory() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
