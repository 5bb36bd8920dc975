// The whole record-view receive through the real windows: the click, the
// telephone's database, the recording picker, the fetch of the ticked
// recordings, the unpacking and merging, and the rebuilt view. Reports the
// share of the line rate over the time on the line, and the time spent
// after the last byte of each transfer against the transfer time.
//
// Arguments: calls, recordings named in the database, recordings fetched,
// recording size, and whether the telephone paces at 115,200 baud.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <chrono>

#include "QtBenchmarkMain.h"
#include "core/ParamL.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/UsbSerialPort.h"
#include "shell/UnitMain.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessages.h"
#include "support/SimulatedTelephone.h"
#include "support/TempProgramFolder.h"
#include "support/WorkerProbe.h"
#include "transfer/ExportRecList.h"
#include "transfer/UnitCom.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kLineBytesPerSecond = 11520.0;

struct Road {
    int calls;
    int recordings;
    int fetched;
    int recordingSize;
    bool paced;
};

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return pumpEventsUntil(condition, timeoutMs);
}

QString remotePath(int i) {
    return QStringLiteral("/mnt/mmc/record/day%1/r%2.spx").arg(i / 100).arg(i);
}

// The telephone's database: calls, the first ones with a recording each.
QByteArray telephoneDatabase(const TempProgramFolder& folder, const Road& road) {
    const QString path = folder.copyTemplate(QStringLiteral("phone.db"));
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 1; i <= road.calls; ++i) {
        const bool recorded = i <= road.recordings;
        sql += QStringLiteral(
                   "INSERT INTO CallRecord VALUES (%1, %2, '%3', '客户%1', '138%1', "
                   "'2026-12-01 10:00:%4', 60, 30, 0);")
                   .arg(i)
                   .arg(i % 3)
                   .arg(recorded ? 1 : 0)
                   .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (recorded)
            sql += QStringLiteral(
                       "INSERT INTO VoiceRecord VALUES (%1, %1, '%2', "
                       "'2026-12-01 10:00:00', 30, 0, '备注');")
                       .arg(i)
                       .arg(remotePath(i));
    }
    sqliteExec(path, sql + QStringLiteral("COMMIT;"));
    return readFileBytes(path);
}

struct Times {
    double onLine = 0;     // database and fetch transfers
    double afterLast = 0;  // from each transfer's end to the next screen
    double total = 0;
    qint64 bytes = 0;
};

// One receive from the click to the rebuilt view; false when it broke off.
bool receiveOnce(const Road& road, Times& times) {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    SimulatedTelephone phone;
    ScopedEnvironment port(platform::kSerialPortVariable, phone.portPath().toLocal8Bit());
    const QByteArray database = telephoneDatabase(folder, road);
    phone.setDatabase(database);
    const QByteArray recording(road.recordingSize, '\x5a');
    for (int i = 1; i <= road.recordings; ++i) phone.addRecording(remotePath(i), recording);
    if (road.paced) phone.setPacing(int(kLineBytesPerSecond));

    TfrmMain main;
    frmMain = &main;
    TfrmCom com;
    frmCom = &com;
    TExportRec picker;
    ExportRec = &picker;
    ParamL->SetUserName(QStringLiteral("bench"));
    main.OpenUserWorkspace();
    ParamL->PortName = platform::UsbSerialPortScanner().findPort();
    main.UsbConnected = true;
    messages.answer(platform::IDOK);

    const auto began = Clock::now();
    main.RecReciveBtn->click();
    bool ok = pumpUntil([&] { return com.LastOutcome().has_value(); }, 3600000);
    const auto databaseIn = Clock::now();
    ok = ok && pumpUntil([&] { return picker.isVisible(); }, 600000);
    const auto pickerShown = Clock::now();
    for (int row = 1; ok && row <= road.fetched; ++row) picker.grid()->setCell(0, row, "1");
    picker.btnExport->click();
    const auto fetchBegan = Clock::now();
    ok = ok && pumpUntil([&] { return com.LastOutcome().has_value(); }, 3600000);
    const auto fetched = Clock::now();
    ok = ok && pumpUntil([&] { return !com.isVisible() && !com.WorkerRunning(); }, 600000);
    const auto done = Clock::now();

    using Seconds = std::chrono::duration<double>;
    times.onLine += Seconds(databaseIn - began).count() + Seconds(fetched - fetchBegan).count();
    times.afterLast += Seconds(pickerShown - databaseIn).count() + Seconds(done - fetched).count();
    times.total += Seconds(done - began).count();
    times.bytes += database.size() + qint64(road.fetched) * road.recordingSize;
    ExportRec = nullptr;
    frmCom = nullptr;
    frmMain = nullptr;
    // The picker lists the newest recording first.
    return ok && QFile::exists(main.RecordDir + remotePath(road.recordings).mid(16));
}

void BM_RecordReceiveRoad(benchmark::State& state) {
    const Road road{int(state.range(0)), int(state.range(1)), int(state.range(2)),
                    int(state.range(3)), state.range(4) != 0};
    Times times;
    for (auto _ : state)
        if (!receiveOnce(road, times)) state.SkipWithError("the receive did not run to its end");
    state.counters["MB_on_line"] = double(times.bytes) / 1e6 / double(state.iterations());
    state.counters["line_rate_fraction"] = double(times.bytes) / times.onLine / kLineBytesPerSecond;
    state.counters["transfer_s"] = times.onLine / double(state.iterations());
    state.counters["after_last_byte_s"] = times.afterLast / double(state.iterations());
    state.counters["after_share"] = times.afterLast / times.total;
}

// The full telephone unpaced, then the full database with a sample of the
// recordings at the line rate (the full fetch would take 2.4 hours there).
BENCHMARK(BM_RecordReceiveRoad)
    ->Args({10000, 2000, 2000, 50000, 0})
    ->Args({10000, 2000, 20, 50000, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
