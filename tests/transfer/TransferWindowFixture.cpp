/*
 * Test fixture code for the transfer window. It builds the main and transfer windows, logs in a
 * user, and points the serial port at the simulated telephone. The serve helpers then fill the
 * telephone with a database and recordings. prepareFetch recreates the state the recording picker
 * leaves, and waitHidden polls events until the window's hide step has ended.
 */
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <chrono>

#include "TransferWindowTest.h"
#include "core/ParamL.h"
#include "platform/AnsiText.h"
#include "platform/UsbSerialPort.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"

const QString kCallRecordingA = QStringLiteral("/mnt/mmc/record/day1/a.spx");
const QString kCallRecordingB = QStringLiteral("/data/local/record/day1/b.spx");
const QString kVoiceMessage = QStringLiteral("/mnt/mmc/record/lw/m1.spx");

// Byte i is seed + 7*i, wrapping within char (seed 1 gives 1, 8, 15, …), so each seed yields
// distinguishable 6000-byte contents.
QByteArray recordingBytes(char seed) {
    QByteArray data(6000, 0);
    for (int i = 0; i < data.size(); ++i) data[i] = char(seed + i * 7);
    return data;
}

void clickButton(QToolButton* button) {
    // x = 3 at half height lands on the button's left edge, clear of any drop-down arrow.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() / 2));
}

void chooseFromMenu(QMenu* menu, QAction* action) {
    menu->popup(QPoint(0, 0));
    // The click below needs the menu on screen, since actionGeometry is only meaningful for a
    // shown menu.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return pumpEventsUntil(condition, timeoutMs);
}

TransferWindowTest::TransferWindowTest()
    : portOverride(platform::kSerialPortVariable, phone.portPath().toLocal8Bit()) {}

void TransferWindowTest::SetUp() {
    main_ = std::make_unique<TfrmMain>();
    frmMain = main_.get();
    // frmMain and frmCom mirror the owned windows for code that reaches them through those
    // pointers.
    com_ = std::make_unique<TfrmCom>();
    frmCom = com_.get();
    ParamL->SetUserName(QStringLiteral("alice"));
    main_->OpenUserWorkspace();
    // What the status timer does once it finds the telephone.
    ParamL->PortName = platform::UsbSerialPortScanner().findPort();
    main_->UsbConnected = true;
    ASSERT_EQ(ParamL->PortName, phone.portPath());
}

void TransferWindowTest::TearDown() {
    // The transfer window goes before the main window, and each pointer is cleared so none dangles
    // into the next test.
    com_.reset();
    frmCom = nullptr;
    main_.reset();
    frmMain = nullptr;
}

void TransferWindowTest::serveDatabase(const QString& sql) {
    const QString path = folder.copyTemplate(QStringLiteral("phone.db"));
    // All statements run in one transaction. Empty sql serves the untouched template.
    if (!sql.isEmpty()) sqliteExec(path, "BEGIN;" + sql + "COMMIT;");
    phone.setDatabase(readFileBytes(path));
}

void TransferWindowTest::serveRecordsWithRecordings() {
    serveDatabase(
        QStringLiteral("INSERT INTO CallRecord VALUES (1, 0, '1', '张三', '1001', "
                       "'2026-12-01 10:00:00', 30, 20, 0);"
                       "INSERT INTO CallRecord VALUES (2, 1, '1', '李四', '1002', "
                       "'2026-12-01 11:00:00', 40, 25, 0);"
                       "INSERT INTO CallRecord VALUES (3, 2, '0', '王五', '1003', "
                       "'2026-12-01 12:00:00', 0, 0, 0);"
                       "INSERT INTO VoiceRecord VALUES (1, 1, '%1', '2026-12-01 10:00:00', 20, 0, "
                       "'甲');"
                       "INSERT INTO VoiceRecord VALUES (2, 2, '%2', '2026-12-01 11:00:00', 25, 0, "
                       "NULL);"
                       "INSERT INTO LeaveWord VALUES (1, '%3', '留言', '2026-12-02 09:00:00', 12, "
                       "0);"
                       "INSERT INTO LeaveWord VALUES (2, '/mnt/mmc/record/lw/m2.spx', '留言二', "
                       "'2026-12-02 10:00:00', 8, 0);")
            .arg(kCallRecordingA, kCallRecordingB, kVoiceMessage));
    // Every path named in the inserted rows gets a file, including the second voice message whose
    // path is written literally.
    phone.addRecording(kCallRecordingA, recordingBytes(1));
    phone.addRecording(kCallRecordingB, recordingBytes(2));
    phone.addRecording(kVoiceMessage, recordingBytes(3));
    phone.addRecording(QStringLiteral("/mnt/mmc/record/lw/m2.spx"), recordingBytes(4));
}

void TransferWindowTest::prepareFetch(const QStringList& paths) {
    // QFile::copy fails when the destination exists, so any earlier Rec.bin is removed first.
    QFile::remove(receivedDb());
    ASSERT_TRUE(QFile::copy(folder.file("phone.db"), receivedDb()));
    main_->CloseDatabase();
    main_->CurrentDbFile = receivedDb();
    main_->OpenDatabase();
    QByteArray list;
    // Each remote path is converted with toAnsi and ended with CRLF, one per line.
    for (const QString& path : paths) list += platform::toAnsi(path) + "\r\n";
    ASSERT_TRUE(writeFileBytes(main_->UserDir + "record.lst", list));
    com_->FetchTotal = int(paths.size());
}

bool TransferWindowTest::waitHidden(int timeoutMs) {
    // Both must hold: hidden alone can be true while the worker still runs.
    return pumpUntil([this] { return !com_->isVisible() && !com_->WorkerRunning(); }, timeoutMs);
}

QStringList TransferWindowTest::userRows(const QString& sql) const {
    return sqliteRows(userDb(), sql);
}
