// A record backup and its restore into a fresh user, run as the user's
// commands run them (the scripted dialog answered, the progress bar and its
// repaints included), each against the bare work on the same files in the
// same run. The backup's bare work: `cp` of the database, the DELETE of its
// four card tables in one transaction, `cp -a` of the recording folder and
// `sync -f`, since the program makes its copies durable too. The restore's:
// `cp -a` of the backup's recordings, ATTACH of the backup and INSERT ...
// SELECT of its three record tables into a new user's database in one
// transaction, the record view's queries and `sync -f`. 100,000 calls; two
// sizes of recordings show the growth: 1,000 and 3,000 of 100 KB (about
// 100 MB and 300 MB). "longest_gap_ms" is the longest time the window thread
// went without turning its event loop, at most "goal_gap_ms".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "BenchWorkspace.h"
#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "database/Dbmanage.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kCalls = 100000;
constexpr int kVoices = 1000;
constexpr int kRecordingBytes = 100 * 1024;
constexpr int kFolders = 20;
constexpr double kGoalRatio = 1.25;
// The window repaints at least this often while the work runs.

const char* const kSeed[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {K}) "
    "INSERT INTO CallRecord SELECT i, i % 3, i <= {R}, '王' || i, '1380000' || i, "
    "'2024-01-01 10:00:' || i, i % 600, 0, 0 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {R}) "
    "INSERT INTO VoiceRecord SELECT i, i, 'f' || (i % {F}) || '/' || i || '.spx', "
    "'2024-01-01 10:00:00', i % 600, 1, '' FROM n"};

struct Workspace {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    ScopedScriptedFileDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
    int users = 0;
    int rounds = 0;
    int recordings = 0;

    Workspace() {
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        logIn(QStringLiteral("bench"));
        for (const char* sql : kSeed)
            DBApp->Exec(QString::fromUtf8(sql)
                            .replace("{K}", QString::number(kCalls))
                            .replace("{R}", QString::number(kVoices))
                            .replace("{F}", QString::number(kFolders)));
        window->LoadRecordTree();
    }
    void logIn(const QString& user) {
        ParamL->SetUserName(user);
        window->OpenUserWorkspace();
    }
    // The user "bench" with `count` recordings in its recording folder.
    void holdRecordings(int count) {
        logIn(QStringLiteral("bench"));
        if (recordings == count) return;
        QDir(window->RecordDir).removeRecursively();
        QByteArray bytes(kRecordingBytes, '\0');
        for (int i = 1; i <= count; ++i) {
            for (int b = 0; b < bytes.size(); ++b) bytes[b] = char((i * 131 + b * 7) & 0xff);
            const QString sub = window->RecordDir + QStringLiteral("f%1").arg(i % kFolders);
            QDir().mkpath(sub);
            platform::SaveWholeFile(sub + QStringLiteral("/%1.spx").arg(i), bytes);
        }
        recordings = count;
        window->LoadRecordTree();
    }
    QString path(const QString& name) const { return folder.file(name); }
    QString fresh(const char* kind) { return path(QStringLiteral("%1%2").arg(kind).arg(++rounds)); }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void run(const QString& program, const QStringList& arguments) {
    QProcess::execute(program, arguments);
}

// The bare backup: the database copied and emptied of its cards in one
// transaction, the recording folder copied, the file system synced.
double bareBackup(const QString& recordFolder, const QString& database, const QString& target) {
    return sidebyside::secondsOf([&] {
        QDir().mkpath(target);
        const QString copy = target + QStringLiteral("/record.bin");
        run(QStringLiteral("cp"), {database, copy});
        {
            sidebyside::BareDb db(copy);
            db.exec(
                "BEGIN; DELETE FROM GrpCard; DELETE FROM BusinessCard; "
                "DELETE FROM Department; DELETE FROM Staff; COMMIT;");
        }
        run(QStringLiteral("cp"),
            {QStringLiteral("-a"), recordFolder, target + QStringLiteral("/record")});
        run(QStringLiteral("sync"), {QStringLiteral("-f"), copy});
    });
}

// The bare restore into a new user's database (a copy of the template made
// beforehand): the recordings copied, the three record tables taken in one
// transaction, the record view's queries run, the file system synced.
double bareRestore(const QString& backupFolder, const QString& database, const QString& target) {
    return sidebyside::secondsOf([&] {
        run(QStringLiteral("cp"), {QStringLiteral("-a"), backupFolder + QStringLiteral("/record"),
                                   target + QStringLiteral("/record")});
        sidebyside::BareDb db(database);
        db.exec("ATTACH DATABASE '" +
                QString(backupFolder + QStringLiteral("/record.bin")).replace('\'', "''") +
                "' AS backup");
        db.exec(
            "BEGIN; INSERT INTO CallRecord SELECT * FROM backup.CallRecord; "
            "INSERT INTO VoiceRecord SELECT * FROM backup.VoiceRecord; "
            "INSERT INTO LeaveWord SELECT * FROM backup.LeaveWord; COMMIT;");
        RecordViewQueriesBare(db.get());
        run(QStringLiteral("sync"), {QStringLiteral("-f"), database});
    });
}

void report(benchmark::State& state, const sidebyside::Pair& pair, double longestGap) {
    pair.report(state);
    state.counters["goal_ratio"] = kGoalRatio;
    state.counters["recordings_MB"] = double(state.range(0)) * kRecordingBytes / (1 << 20);
    state.counters["longest_gap_ms"] = double(longestGap);
    state.counters["goal_gap_ms"] = LoopGaps::kGoalMs;
}

void BM_RecordBackup(benchmark::State& state) {
    Workspace& w = workspace();
    w.holdRecordings(int(state.range(0)));
    sidebyside::Pair pair;
    double longestGap = 0;
    for (auto _ : state) {
        const QString target = w.fresh("backup");
        w.dialogs.answer(target);
        w.messages.boxes.clear();
        double program = 0;
        const LoopGaps gaps(
            [&] { program = sidebyside::secondsOf([&] { w.window->RecExportBtnClick(); }); });
        longestGap = std::max(longestGap, gaps.longestMs());
        if (w.messages.texts() != QStringList{QStringLiteral(" 备份成功 ！ ")})
            state.SkipWithError("the backup failed");
        const double bare = bareBackup(w.window->RecordDir, w.window->UserDbFile, w.fresh("bare"));
        pair.add(state, program, bare);
    }
    report(state, pair, longestGap);
}
BENCHMARK(BM_RecordBackup)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RecordRestore(benchmark::State& state) {
    Workspace& w = workspace();
    w.holdRecordings(int(state.range(0)));
    const QString source = w.fresh("source");
    w.dialogs.answer(source);
    w.window->RecExportBtnClick();
    if (!QFileInfo::exists(source + QStringLiteral("/record.bin"))) {
        const std::string error = ("no backup: " + w.messages.texts().join(u' ')).toStdString();
        state.SkipWithError(error.c_str());
    }
    sidebyside::Pair pair;
    double longestGap = 0;
    for (auto _ : state) {
        w.logIn(QStringLiteral("user%1").arg(++w.users));
        w.dialogs.answer(source + QStringLiteral("/record.bin"));
        w.messages.boxes.clear();
        double program = 0;
        const LoopGaps gaps([&] {
            program = sidebyside::secondsOf([&] {
                w.window->RecImportBtn->click();
                // Until the copy worker is gone, not only its copy ended:
                // the next restore is refused while it is there.
                while (w.window->RestoreCopiesRunning > 0 || TransferRunning() || RunningCopy())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
        });
        longestGap = std::max(longestGap, gaps.longestMs());
        if (!w.messages.boxes.isEmpty()) {
            const std::string error =
                ("the restore failed: " + w.messages.texts().join(u' ')).toStdString();
            state.SkipWithError(error.c_str());
        }
        const QString target = w.fresh("bareback");
        QDir().mkpath(target);
        const QString database = target + QStringLiteral("/user.db");
        QFile::copy(w.folder.copyTemplate(QStringLiteral("template.db")), database);
        const double bare = bareRestore(source, database, target);
        pair.add(state, program, bare);
    }
    state.counters["calls_restored"] = double(DBApp ? DBApp->RecordsCount("CallRecord") : 0);
    report(state, pair, longestGap);
}
BENCHMARK(BM_RecordRestore)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { workspace(); },
        [] {
            workspace().window.reset();
            frmMain = nullptr;
        });
}
