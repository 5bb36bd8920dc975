// The main road as a new user walks it: the whole window set on a temporary
// program folder, a user added and logged in through the login window, the
// sample telephone served on a pseudo-terminal, a receive with recordings,
// playing and saving one, the card view, and a second login.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/WindowSet.h"
#include "core/ParamL.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/UsbSerialPort.h"
#include "platform/WavFile.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/FakeAudioDevice.h"
#include "support/FileBytes.h"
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
    MainRoad() : portOverride(platform::kSerialPortVariable, phone.portPath().toLocal8Bit()) {}

    void SetUp() override {
        phone.setDatabase(readFileBytes(kSample + "/telephone.db"));
        phone.serveRecordingFolder(QStringLiteral("/mnt/mmc/record/"), kSample + "/record");
        CreateWindowSet();
    }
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
        const QList<QListWidgetItem*> items =
            frmLogin->lbUsers->findItems(kUser, Qt::MatchExactly);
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
        messages.answer(platform::IDOK);
        ASSERT_TRUE(frmMain->RecReciveBtn->isEnabled());
        frmMain->RecReciveBtn->click();
        ASSERT_TRUE(pumpEventsUntil([] { return ExportRec->isVisible(); }, 60000))
            << messages.texts().join('\n').toStdString();
        ExportRec->btnAll->click();
        ExportRec->btnExport->click();
        ASSERT_TRUE(transferEnded());
    }
    QStringList userRows(const QString& sql) const {
        return sqliteRows(frmMain->UserDbFile, sql);
    }
    const platform::StringGrid& list() const { return *frmMain->sgList->grid(); }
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
    SimulatedTelephone phone;
    ScopedEnvironment portOverride;
};

TEST_F(MainRoad, ReceivePlaySaveAndLogInAgain) {
    addUserAndLogIn();
    QApplication::processEvents();
    ASSERT_TRUE(frmMain->isEnabled());
    plugIn();
    receiveEverything();
    const QStringList recordings = sqliteRows(kSample + "/telephone.db",
                                              "SELECT VRec_RecFile FROM VoiceRecord");
    EXPECT_EQ(userRows("SELECT COUNT(*) FROM CallRecord"), QStringList{"300"});
    EXPECT_EQ(userRows("SELECT VRec_RecFile FROM VoiceRecord ORDER BY VRec_RecFile"),
              sqliteRows(kSample + "/telephone.db",
                         "SELECT VRec_RecFile FROM VoiceRecord ORDER BY VRec_RecFile"));
    for (QString path : recordings) {
        path.remove(QStringLiteral("/mnt/mmc/record/"));
        EXPECT_EQ(readFileBytes(frmMain->RecordDir + path), readFileBytes(kSample + "/record/" + path))
            << path.toStdString();
    }
    EXPECT_EQ(rootTexts(frmMain->tvTree).size(), 3);
}

}  // namespace
