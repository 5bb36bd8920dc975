// A record backup and its restore into a fresh user, for 10,000 calls with
// 2,000 recordings of 50 KB, each against the bare copy of the same bytes in
// the same run: `cp -r` of the recording folder plus a plain copy of the
// database file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kCalls = 10000;
constexpr int kRecordings = 2000;
constexpr int kRecordingBytes = 50 * 1024;
constexpr int kFolders = 20;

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

    Workspace() {
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        logIn(QStringLiteral("bench"));
        for (const char* sql : kSeed)
            DBApp->Exec(QString::fromUtf8(sql)
                            .replace("{K}", QString::number(kCalls))
                            .replace("{R}", QString::number(kRecordings))
                            .replace("{F}", QString::number(kFolders)));
        QByteArray bytes(kRecordingBytes, '\0');
        for (int i = 1; i <= kRecordings; ++i) {
            for (int b = 0; b < bytes.size(); ++b) bytes[b] = char((i * 131 + b * 7) & 0xff);
            const QString sub = window->RecordDir + QStringLiteral("f%1").arg(i % kFolders);
            QDir().mkpath(sub);
            platform::SaveWholeFile(sub + QStringLiteral("/%1.spx").arg(i), bytes);
        }
        window->LoadRecordTree();
    }
    void logIn(const QString& user) {
        ParamL->SetUserName(user);
        window->OpenUserWorkspace();
    }
    QString path(const QString& name) const { return folder.file(name); }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

// What the program's copy must at least do: the folder with `cp -r`, the
// database file with a plain copy.
double bareCopy(const QString& recordFolder, const QString& database, const QString& target) {
    return sidebyside::secondsOf([&] {
        QDir().mkpath(target);
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), recordFolder, target + QStringLiteral("/record")});
        QFile::copy(database, target + QStringLiteral("/record.bin"));
    });
}

void BM_RecordBackup(benchmark::State& state) {
    Workspace& w = workspace();
    sidebyside::Pair pair;
    int round = 0;
    for (auto _ : state) {
        // The command creates the folder before it writes the backup.
        const QString target = w.path(QStringLiteral("backup%1").arg(++round));
        QDir().mkpath(target);
        int result = 0;
        const double program =
            sidebyside::secondsOf([&] { result = w.window->WriteRecordBackup(target, nullptr); });
        if (result != 1) state.SkipWithError("the backup failed");
        const double bare = bareCopy(w.window->RecordDir, w.window->UserDbFile,
                                     w.path(QStringLiteral("bare%1").arg(round)));
        pair.add(state, program, bare);
    }
    pair.report(state);
}
BENCHMARK(BM_RecordBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordRestore(benchmark::State& state) {
    Workspace& w = workspace();
    const QString source = w.path(QStringLiteral("source"));
    QDir().mkpath(source);
    w.logIn(QStringLiteral("bench"));
    if (w.window->WriteRecordBackup(source, nullptr) != 1) state.SkipWithError("no backup");
    sidebyside::Pair pair;
    for (auto _ : state) {
        w.logIn(QStringLiteral("user%1").arg(++w.users));
        w.dialogs.answer(source + QStringLiteral("/record.bin"));
        const double program = sidebyside::secondsOf([&] {
            w.window->RecImportBtnClick();
            while (w.window->RestoreCopiesRunning > 0)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        const double bare =
            bareCopy(source + QStringLiteral("/record"), source + QStringLiteral("/record.bin"),
                     w.path(QStringLiteral("bareback%1").arg(w.users)));
        pair.add(state, program, bare);
    }
    state.counters["calls_restored"] = double(DBApp ? DBApp->RecordsCount("CallRecord") : 0);
    pair.report(state);
}
BENCHMARK(BM_RecordRestore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { workspace(); },
        [] {
            workspace().window.reset();
            frmMain = nullptr;
        });
}
