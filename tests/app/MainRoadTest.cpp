// The main road as a new user walks it: the whole window set on a temporary
// program folder, a user added and logged in through the login window, the
// sample telephone served on a pseudo-terminal, a receive with recordings,
// playing and saving one, the card view, and a second login.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/WindowSet.h"
#include "core/ParamL.h"
#include "exchange/UnitGroupDef.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/UsbSerialPort.h"
#include "platform/WavFile.h"
#include "shell/UnitCardSearch.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/FakeAudioDevice.h"
#include "support/FileBytes.h"
#include "support/PlayerConversion.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/SimulatedTelephone.h"
#include "support/TempProgramFolder.h"
#include "support/WorkerProbe.h"
#include "transfer/ExportRecList.h"
#include "transfer/UnitCom.h"

namespace {

const QString kSample = QStringLiteral(TC_SAMPLE_TELEPHONE);
const QString kUser = QStringLiteral("张三");
const QString kPassword = QStringLiteral("road42");

// Types each character as one key press, the way a keyboard delivers it.
void typeInto(QLineEdit* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &down);
    }
}

QStringList childTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
    return texts;
}

QStringList rootTexts(const QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QStringList& path) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& text : path) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0) == text) next = child;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

class MainRoad : public ::testing::Test {
protected:
    void SetUp() override {
        connectTelephone();
        CreateWindowSet();
    }
    // A telephone serving the sample on a new line, named by the port
    // override; a telephone that hung up is replaced this way.
    void connectTelephone(const SimulatedTelephone::Faults& faults = {}) {
        portOverride.reset();
        phone_ = std::make_unique<SimulatedTelephone>();
        phone_->setDatabase(readFileBytes(kSample + "/telephone.db"));
        phone_->serveRecordingFolder(QStringLiteral("/mnt/mmc/record/"), kSample + "/record");
        phone_->setFaults(faults);
        portOverride.emplace(platform::kSerialPortVariable, phone_->portPath().toLocal8Bit());
    }
    SimulatedTelephone& phone() { return *phone_; }
    void TearDown() override { DestroyWindowSet(); }

    // The first showing of the main window brings up the login; a new user
    // is added through the user dialog and logs in with the password.
    void addUserAndLogIn() {
        frmMain->show();
        ASSERT_TRUE(pumpEventsUntil([] { return frmLogin->isVisible(); }, 5000));
        frmLogin->btnCreateUser->click();
        ASSERT_TRUE(frmUserAdd->isVisible());
        typeInto(frmUserAdd->edtUserName, kUser);
        typeInto(frmUserAdd->mePassword, kPassword);
        typeInto(frmUserAdd->mePasswordConfirm, kPassword);
        frmUserAdd->btnOK->click();
        ASSERT_FALSE(frmUserAdd->isVisible()) << messages.texts().join('\n').toStdString();
        logIn();
    }
    void logIn() {
        const QList<QListWidgetItem*> items = frmLogin->lbUsers->findItems(kUser, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        frmLogin->lbUsers->setCurrentItem(items.first());
        typeInto(frmLogin->mePassword, kPassword);
        frmLogin->btnEnter->click();
        ASSERT_FALSE(frmLogin->isVisible()) << messages.texts().join('\n').toStdString();
        ASSERT_EQ(ParamL->UserName, kUser);
    }
    // What the status timer does: it finds the telephone on its port.
    void plugIn() {
        frmMain->tmStatusTimer();
        ASSERT_TRUE(frmMain->UsbConnected.load());
    }
    bool transferEnded(int timeoutMs = 60000) {
        return pumpEventsUntil([] { return !frmCom->isVisible() && !frmCom->WorkerRunning(); },
                               timeoutMs);
    }
    // "接收电话端的数据", OK to the recordings question, every recording
    // ticked in the picker, "导入到计算机".
    void receiveEverything() {
        ASSERT_TRUE(frmMain->RecReciveBtn->isEnabled());
        ASSERT_TRUE(attemptReceive()) << messages.texts().join('\n').toStdString();
        ASSERT_TRUE(transferEnded());
    }
    // Starts a receive and, once the picker shows, ticks every recording and
    // fetches them; answers whether the picker showed. beforeFetch runs just
    // before the fetch starts.
    bool attemptReceive(const std::function<void()>& beforeFetch = {}) {
        if (messages.pendingAnswers() == 0) messages.answer(platform::IDOK);
        frmMain->RecReciveBtn->click();
        pumpEventsUntil(
            [] {
                return ExportRec->isVisible() || (!frmCom->isVisible() && !frmCom->WorkerRunning());
            },
            60000);
        if (!ExportRec->isVisible()) return false;
        ExportRec->btnAll->click();
        if (beforeFetch) beforeFetch();
        ExportRec->btnExport->click();
        return true;
    }
    QStringList userRows(const QString& sql) const { return sqliteRows(frmMain->UserDbFile, sql); }
    const platform::StringGrid& list() const { return *frmMain->sgList->grid(); }
    // Rows of the shown list below its header; an empty list shows one
    // blank row.
    int listedRows() const {
        int rows = 0;
        for (int r = 1; r < list().rowCount(); ++r) rows += !list().cell(0, r).trimmed().isEmpty();
        return rows;
    }
    void selectNode(const QStringList& path) {
        QTreeWidgetItem* node = findNode(frmMain->tvTree, path);
        ASSERT_NE(node, nullptr) << path.join('/').toStdString();
        frmMain->tvTree->setCurrentItem(node);
        QApplication::processEvents();
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    ScopedScriptedFileDialogs dialogs;
    ScopedFakeAudio audio;
    std::unique_ptr<SimulatedTelephone> phone_;
    std::optional<ScopedEnvironment> portOverride;
};

// The sample telephone's own counts, read from its database.
QString sampleCount(const QString& sql) {
    const QStringList rows = sqliteRows(kSample + "/telephone.db", sql);
    return rows.isEmpty() ? QString() : rows.first();
}

TEST_F(MainRoad, ReceivePlaySaveSwitchViewsSendAndLogInAgain) {
    addUserAndLogIn();
    QApplication::processEvents();
    ASSERT_TRUE(frmMain->isEnabled());
    EXPECT_EQ(frmMain->windowTitle().contains(kUser), true);
    plugIn();

    // Database and every recording from the telephone.
    receiveEverything();
    EXPECT_EQ(messages.texts(), QStringList{"通话录已导入，是否继续导入录音文件"});
    EXPECT_TRUE(frmMain->isEnabled());
    EXPECT_EQ(userRows("SELECT COUNT(*) FROM CallRecord"),
              QStringList{sampleCount("SELECT COUNT(*) FROM CallRecord")});
    const QString byName = "SELECT VRec_RecFile FROM VoiceRecord ORDER BY VRec_RecFile";
    const QStringList recordings = sqliteRows(kSample + "/telephone.db", byName);
    ASSERT_FALSE(recordings.isEmpty());
    EXPECT_EQ(userRows(byName), recordings);
    for (QString path : recordings) {
        path.remove(QStringLiteral("/mnt/mmc/record/"));
        EXPECT_EQ(readFileBytes(frmMain->RecordDir + path),
                  readFileBytes(kSample + "/record/" + path))
            << path.toStdString();
    }
    EXPECT_EQ(userRows("SELECT COUNT(*) FROM LeaveWord"),
              QStringList{sampleCount("SELECT COUNT(*) FROM LeaveWord")});

    // The record tree: three roots, three categories under the first two;
    // the categories' lists add up to the calls and to the recordings.
    EXPECT_EQ(rootTexts(frmMain->tvTree),
              (QStringList{"通话记录", "通话录音管理", "本地录音管理"}));
    int calls = 0;
    for (const QString& category : QStringList{"未接电话", "已接电话", "已拨电话"}) {
        selectNode({"通话记录", category});
        calls += listedRows();
    }
    EXPECT_EQ(QString::number(calls), sampleCount("SELECT COUNT(*) FROM CallRecord"));
    int listed = 0;
    for (const QString& category : QStringList{"未接电话录音", "已拨电话录音", "已接电话录音"}) {
        selectNode({"通话录音管理", category});
        listed += listedRows();
    }
    EXPECT_EQ(listed, recordings.size());

    // The first received-call recording plays to its end and is saved as WAV.
    selectNode({"通话录音管理", "已接电话录音"});
    ASSERT_GE(listedRows(), 1);
    // The first row is the current one as soon as the list shows.
    ASSERT_TRUE(frmMain->tlbPlayRecordbtn->isEnabled());
    frmMain->tlbPlayRecordbtn->click();
    ASSERT_TRUE(RecordPlayer->isVisible());
    ASSERT_TRUE(WaitForConversion(RecordPlayer));
    ASSERT_TRUE(RecordPlayer->IsPlaying()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(audio.log.filter("open").size(), 1);
    EXPECT_EQ(RecordPlayer->lblRecordFileName->text(), list().cell(7, 1));
    for (int i = 0; i < 600 && RecordPlayer->IsPlaying(); ++i) {
        audio.clock.advance(500);
        RecordPlayer->tmrRecordPlayerTimer();
    }
    EXPECT_FALSE(RecordPlayer->IsPlaying());
    const QString saved = folder.file("saved.wav");
    dialogs.answer(saved);
    RecordPlayer->recordSaveAsbtn->click();
    platform::WavAudio wav;
    ASSERT_TRUE(platform::ReadWav(saved, wav));
    EXPECT_GE(wav.durationMs(), 500);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("保存成功！"));
    RecordPlayer->hide();
    EXPECT_TRUE(frmMain->tvTree->isEnabled());

    // A search of the calls by a name shows that caller's calls only.
    selectNode({"通话记录"});
    const QString caller = sampleCount("SELECT CRec_Name FROM CallRecord ORDER BY CRec_Id");
    frmMain->NameEdt->setText(caller);
    frmMain->RecordSearchBtn->click();
    const QString callsOf =
        QStringLiteral("SELECT COUNT(*) FROM CallRecord WHERE CRec_Name = '%1'").arg(caller);
    EXPECT_EQ(QString::number(listedRows()), sampleCount(callsOf));
    for (int r = 1; r < list().rowCount(); ++r) EXPECT_EQ(list().cell(2, r).trimmed(), caller) << r;
    frmMain->NameEdt->clear();

    // The records are backed up, every call record is cleared (recordings
    // with them), and the backup brings calls, recordings and files back.
    const QString everything =
        "SELECT c.CRec_Id, c.CRec_Name, v.VRec_RecFile FROM CallRecord c LEFT JOIN VoiceRecord v "
        "ON v.CRec_Id = c.CRec_Id ORDER BY c.CRec_Id, v.VRec_RecFile";
    const QStringList stored = userRows(everything);
    QTemporaryDir backups;
    dialogs.answer(backups.filePath("records"));
    frmMain->RecExportBtn->click();
    EXPECT_EQ(messages.texts().last(), QStringLiteral(" 备份成功 ！ "));
    selectNode({"通话记录"});
    messages.answer(platform::IDOK);
    frmMain->tlbEditCleanRecord->click();
    EXPECT_EQ(userRows("SELECT COUNT(*) FROM CallRecord"), QStringList{"0"});
    EXPECT_FALSE(QFileInfo::exists(frmMain->RecordDir + "20261201/rec0001.spx"));
    dialogs.answer(backups.filePath("records/record.bin"));
    frmMain->RecImportBtn->click();
    ASSERT_TRUE(pumpEventsUntil([] { return frmMain->RestoreCopiesRunning == 0; }, 60000));
    EXPECT_EQ(userRows(everything), stored);
    for (QString path : recordings) {
        path.remove(QStringLiteral("/mnt/mmc/record/"));
        EXPECT_EQ(readFileBytes(frmMain->RecordDir + path),
                  readFileBytes(kSample + "/record/" + path))
            << path.toStdString();
    }
    selectNode({"通话录音管理", "已接电话录音"});
    EXPECT_GE(listedRows(), 1);

    // The card view: the telephone's cards come in, then go back out.
    frmMain->CardBtn->click();
    EXPECT_TRUE(frmMain->ToolBarCard->isVisibleTo(frmMain));
    messages.answer(platform::IDOK);
    frmMain->CardReciveBtn->click();
    ASSERT_TRUE(transferEnded());
    const QString cards = "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id";
    const QStringList sampleCards = sqliteRows(kSample + "/telephone.db", cards);
    ASSERT_FALSE(sampleCards.isEmpty());
    EXPECT_EQ(userRows(cards), sampleCards);
    // The card tree is rebuilt from what came in: the telephone's groups
    // under the card root, its departments under the directory root.
    const QStringList groups =
        sqliteRows(kSample + "/telephone.db", "SELECT Grp_Name FROM GrpCard ORDER BY Grp_Order");
    ASSERT_GE(frmMain->tvTree->topLevelItemCount(), 2);
    EXPECT_EQ(childTexts(frmMain->tvTree->topLevelItem(0)), groups);
    EXPECT_EQ(frmMain->tvTree->topLevelItem(1)->text(0), QStringLiteral("内部通讯"));
    EXPECT_EQ(childTexts(frmMain->tvTree->topLevelItem(1)),
              sqliteRows(kSample + "/telephone.db",
                         "SELECT Dep_Name FROM Department ORDER BY Dep_Order"));
    // A card search from a group finds the card by its holder's name.
    const QString holder = sampleCards.last();
    selectNode({"名片管理", groups.first()});
    frmMain->SearchBtn->click();
    ASSERT_TRUE(CardSearch->isVisible());
    CardSearch->KeyOne->setText(holder);
    CardSearch->CardSearchBtn->click();
    EXPECT_FALSE(CardSearch->isVisible());
    ASSERT_EQ(listedRows(), 1);
    EXPECT_TRUE(list().rowTexts(1).join('|').contains(holder));
    frmMain->SendBtn->click();
    ASSERT_TRUE(transferEnded());
    EXPECT_EQ(messages.texts().last(), QStringLiteral("名片发送成功！"));
    ASSERT_TRUE(phone().uploadEnded());
    const QString sent = folder.file("sent.db");
    ASSERT_TRUE(writeFileBytes(sent, phone().uploadedData()));
    EXPECT_EQ(sqliteRows(sent, cards), sampleCards);

    // Switching user and logging in again finds the workspace as it was.
    frmMain->ChangeUserBtn->click();
    ASSERT_TRUE(frmLogin->isVisible());
    logIn();
    QApplication::processEvents();
    EXPECT_TRUE(frmMain->isEnabled());
    EXPECT_EQ(userRows(byName), recordings);
    EXPECT_EQ(userRows(cards), sampleCards);
    selectNode({"通话录音管理", "已接电话录音"});
    EXPECT_GE(listedRows(), 1);
}

// ---------------------------------------------------------------- demo telephone

// The simulated telephone that `scripts/run --demo` starts, as a process of
// its own, storing every upload in a file and saying so on its output.
class DemoTelephone : public MainRoad {
protected:
    void SetUp() override {
        MainRoad::SetUp();
        tool.start(QStringLiteral(TC_SIMULATED_TELEPHONE),
                   {"--db", kSample + "/telephone.db", "--upload-to", uploadFile()});
        const QString port = nextLine();
        ASSERT_TRUE(port.startsWith(QLatin1String("/dev/"))) << port.toStdString();
        portOverride.emplace(platform::kSerialPortVariable, port.toLocal8Bit());
    }
    void TearDown() override {
        tool.terminate();
        if (!tool.waitForFinished(10000)) tool.kill();
        MainRoad::TearDown();
    }
    QString uploadFile() const { return folder.file("cards-sent.db"); }
    // The tool's next line of output; empty when none came in time.
    QString nextLine(int timeoutMs = 20000) {
        while (!tool.canReadLine())
            if (!tool.waitForReadyRead(timeoutMs)) return {};
        return QString::fromLocal8Bit(tool.readLine()).trimmed();
    }
    // "发送" in the card view, to its success message.
    void sendCards() {
        frmMain->CardBtn->click();
        frmMain->SendBtn->click();
        ASSERT_TRUE(transferEnded());
        EXPECT_EQ(messages.texts().last(), QStringLiteral("名片发送成功！"));
    }
    QProcess tool;
};

// Two sends in a row, with a switch of user between them: the telephone
// keeps each, as the second would be kept after a restart of the program.
TEST_F(DemoTelephone, KeepsEverySendNotOnlyTheFirst) {
    addUserAndLogIn();
    QApplication::processEvents();
    plugIn();
    frmMain->CardBtn->click();
    messages.answer(platform::IDOK);
    frmMain->CardReciveBtn->click();
    ASSERT_TRUE(transferEnded());
    const QString cards = "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id";
    const QStringList sampleCards = sqliteRows(kSample + "/telephone.db", cards);
    ASSERT_FALSE(sampleCards.isEmpty());

    sendCards();
    EXPECT_TRUE(nextLine().startsWith(QLatin1String("upload 1 of")));
    EXPECT_EQ(sqliteRows(uploadFile(), cards), sampleCards);
    // What the telephone keeps now comes from the second send only.
    ASSERT_TRUE(QFile::remove(uploadFile()));

    frmMain->ChangeUserBtn->click();
    ASSERT_TRUE(frmLogin->isVisible());
    logIn();
    QApplication::processEvents();
    plugIn();
    sendCards();
    const QString second = nextLine();
    EXPECT_TRUE(second.startsWith(QLatin1String("upload 2 of"))) << second.toStdString();
    EXPECT_EQ(sqliteRows(uploadFile(), cards), sampleCards);
}

// ---------------------------------------------------------------- faults

// A fault of the telephone on the main road: during the database (counted
// from the first block) or during the recordings (counted from the first
// recording block).
struct RoadFault {
    const char* name;
    // Part of what the user is told after the first attempt.
    const char* told;
    bool duringRecordings;
    int hangUpIn = -1;
    int stopBefore = -1;
    int badChecksumOn = -1;
};

void PrintTo(const RoadFault& fault, std::ostream* out) {
    *out << fault.name;
}

class MainRoadFaults : public MainRoad, public ::testing::WithParamInterface<RoadFault> {
protected:
    SimulatedTelephone::Faults faultsFrom(int firstBlock) const {
        SimulatedTelephone::Faults faults;
        const RoadFault& f = GetParam();
        if (f.hangUpIn >= 0) faults.hangUpInBlock = firstBlock + f.hangUpIn;
        if (f.stopBefore >= 0) faults.stopBeforeBlock = firstBlock + f.stopBefore;
        if (f.badChecksumOn >= 0) faults.badChecksumOnBlock = firstBlock + f.badChecksumOn;
        return faults;
    }
    // Every call record or none; every listed recording and voice message
    // whole on disk; no file in the recording folder that is not whole.
    void expectNothingHalfDone() {
        const QStringList calls = userRows("SELECT COUNT(*) FROM CallRecord");
        EXPECT_TRUE(calls == QStringList{"0"} ||
                    calls == QStringList{sampleCount("SELECT COUNT(*) FROM CallRecord")})
            << calls.join(',').toStdString();
        const QStringList listed =
            userRows("SELECT VRec_RecFile FROM VoiceRecord UNION SELECT LW_RecFile FROM LeaveWord");
        for (QString path : listed) {
            path.remove(QStringLiteral("/mnt/mmc/record/"));
            EXPECT_TRUE(QFileInfo::exists(frmMain->RecordDir + path)) << path.toStdString();
        }
        QDirIterator files(frmMain->RecordDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString relative = QDir(frmMain->RecordDir).relativeFilePath(file);
            EXPECT_EQ(readFileBytes(file), readFileBytes(kSample + "/record/" + relative))
                << relative.toStdString();
        }
    }
};

// The telephone's top-level departments stand under the directory root, so
// staff imported there by department name join them.
TEST_F(MainRoad, StaffImportedUnderTheDirectoryJoinTheTelephonesDepartments) {
    addUserAndLogIn();
    QApplication::processEvents();
    plugIn();
    frmMain->CardBtn->click();
    messages.answer(platform::IDOK);
    frmMain->CardReciveBtn->click();
    ASSERT_TRUE(transferEnded());
    const QStringList departments =
        sqliteRows(kSample + "/telephone.db", "SELECT Dep_Name FROM Department ORDER BY Dep_Order");
    ASSERT_FALSE(departments.isEmpty());
    EXPECT_EQ(sampleCount("SELECT COUNT(*) FROM Department WHERE Dep_Level = 0 AND PDep_Id <> "
                          "65535"),
              "0");

    const QString file = folder.file("staff.csv");
    ASSERT_TRUE(writeFileBytes(file, platform::toAnsi(QStringLiteral("姓名,部门\r\n新人,") +
                                                      departments.first() + "\r\n")));
    SetGroupDefRunner([](TfrmGroupDef& w) {
        w.cmbGroupDef1->setCurrentIndex(w.cmbGroupDef1->findText(QStringLiteral("部门")));
        w.setResult(QDialog::Rejected);
        w.btnOK->click();
        return w.result();
    });
    selectNode({"内部通讯"});
    dialogs.answer(file);
    frmMain->pmiImportCSV->trigger();
    SetGroupDefRunner(nullptr);
    EXPECT_EQ(
        userRows("SELECT COUNT(*) FROM Department WHERE Dep_Name = '" + departments.first() + "'"),
        QStringList{"1"});
    EXPECT_EQ(userRows("SELECT d.PDep_Id FROM Staff s JOIN Department d ON d.Dep_Id = s.Dep_Id "
                       "WHERE s.SC_Name = '新人'"),
              QStringList{"65535"});
    const QTreeWidgetItem* directory = findNode(frmMain->tvTree, {"内部通讯"});
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(childTexts(directory), departments);
}

TEST_P(MainRoadFaults, NothingIsHalfDoneAndASecondAttemptSucceeds) {
    addUserAndLogIn();
    QApplication::processEvents();
    if (!GetParam().duringRecordings) connectTelephone(faultsFrom(0));
    plugIn();
    attemptReceive([this] {
        if (GetParam().duringRecordings) phone().setFaults(faultsFrom(phone().blocksSent()));
    });
    ASSERT_TRUE(transferEnded());
    EXPECT_TRUE(messages.texts().join('\n').contains(QString::fromUtf8(GetParam().told)))
        << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(frmMain->isEnabled());
    expectNothingHalfDone();

    // The telephone is plugged in again; everything comes over.
    connectTelephone();
    plugIn();
    receiveEverything();
    expectNothingHalfDone();
    EXPECT_EQ(userRows("SELECT COUNT(*) FROM CallRecord"),
              QStringList{sampleCount("SELECT COUNT(*) FROM CallRecord")});
    const QString byName = "SELECT VRec_RecFile FROM VoiceRecord ORDER BY VRec_RecFile";
    EXPECT_EQ(userRows(byName), sqliteRows(kSample + "/telephone.db", byName));
}

INSTANTIATE_TEST_SUITE_P(
    Telephone, MainRoadFaults,
    ::testing::Values(
        RoadFault{"HangUpDuringTheDatabase", "从智能电话读取数据出错!", false, 2},
        RoadFault{"HangUpDuringARecording", "个选中的录音文件没有导入，可以再次接收。", true, 5},
        // A spoiled block is asked for again and the receive goes on.
        RoadFault{"BadChecksumBurst", "通话录已导入，是否继续导入录音文件", false, -1, -1, 1},
        RoadFault{"StopDuringTheDatabase", "电话端停止了数据传输，数据传输没有完成！", false, -1,
                  2},
        RoadFault{"StopDuringTheRecordings", "个选中的录音文件没有导入，可以再次接收。", true, -1,
                  4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
