#pragma once
// The main window and the transfer window on a temporary program folder, a
// logged-in user, and the simulated telephone on a pseudo-terminal that the
// USB port finder names through its override. Message boxes are scripted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "shell/UnitMain.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessages.h"
#include "support/SimulatedTelephone.h"
#include "support/TempProgramFolder.h"
#include "support/WorkerProbe.h"
#include "transfer/UnitCom.h"

class QAction;
class QMenu;
class QToolButton;

// Clicks a tool button's own part, away from a drop-down arrow.
void clickButton(QToolButton* button);
// Chooses the action from the menu as a user does.
void chooseFromMenu(QMenu* menu, QAction* action);

// Lets events run until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The telephone's database: a copy of the template filled by the
    // statements, handed to the telephone.
    void serveDatabase(const QString& sql);
    // Three calls (two with a recording) and two voice messages, with the
    // recordings' files on the telephone.
    void serveRecordsWithRecordings();
    // The state the recording picker leaves behind: the telephone's database
    // received as "Rec.bin" and current, the chosen remote paths in the
    // user's "record.lst" and the fetch total set.
    void prepareFetch(const QStringList& paths);
    // Waits until the window has hidden and its hide step ended.
    bool waitHidden(int timeoutMs = 15000);

    QString userDb() const { return main_->UserDbFile; }
    QString receivedDb() const { return main_->UserDir + "Rec.bin"; }
    QStringList userRows(const QString& sql) const;
    QStringList texts() const { return messages.texts(); }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    SimulatedTelephone phone;
    ScopedEnvironment portOverride;
    ShortReadWait shortWait;
    std::unique_ptr<TfrmMain> main_;
    std::unique_ptr<TfrmCom> com_;

public:
    TransferWindowTest();
};

// Paths and bytes of the telephone's recordings in the standard data.
extern const QString kCallRecordingA;
extern const QString kCallRecordingB;
extern const QString kVoiceMessage;
QByteArray recordingBytes(char seed);
