#pragma once
// A logged-in main window whose record view the test fills by hand: a node of
// one of the record trees selected in both trees, and list rows in sgList.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

class TfrmMain;

class RecordViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the root (and a child below it) in tvTree and tvShape and selects
    // the deepest one in both.
    void selectNode(const QString& root, const QString& child = QString());
    // Header and rows of sgList, each row given as its cells joined by "|";
    // the first data row is selected.
    void fillList(const QString& header, const QStringList& rows);
    void selectRows(int top, int bottom);
    int selectedTop() const;
    // Statements on the user's database.
    void seed(const QString& sql) const;
    // A file of the given bytes below the user's recording folder.
    QString putRecording(const QString& relative, const QByteArray& bytes) const;

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> main;
};

// The list headers of the three record views.
extern const QString kCallRecordingHeader;
extern const QString kLocalRecordingHeader;
extern const QString kCallRecordHeader;
