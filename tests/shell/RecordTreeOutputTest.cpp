// The record view's rebuild over a fixture that holds every kind of call,
// call recording and local recording the lists show: the nodes of both trees
// and every cache file, byte for byte, must stay what the program has always
// written for it. With TC_WRITE_RECORD_TREE_FILES set to a folder, the test
// writes its output there instead of comparing (to record the expected files
// again).
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "RecordedOutput.h"

namespace {

const QString kExpected = QStringLiteral(TC_SOURCE_DIR "/tests/shell/data/record_tree");

// Calls of every direction (an unknown one and none too), every recording
// flag, NULLs, commas and quotes; recordings with notes of every kind and one
// whose call is gone; no dialled call has a recording, so its list is empty.
const char* const kFixture[] = {
    "INSERT INTO CallRecord VALUES"
    " (1, 0, 1, '张三', '13900000001', '2024-01-01 10:00:00', 30, 28, 0),"
    " (2, 1, 0, 'Smith, \"J\"', '010-6543', '2024-01-02 11:00:00', 0, 0, 0),"
    " (3, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
    " (4, 2, 2, '(NULL)', '', '', 5, 0, 0),"
    " (5, 7, '', '未知', '1', '2024', 1, 0, 0),"
    " (6, NULL, 1, '无向', '2', '2024-01-03', 2, 0, 0)",
    "INSERT INTO VoiceRecord VALUES"
    " (1, 1, '/mnt/mmc/record/1.spx', '2024-01-01 10:00:01', 30, 0, '备注, 一'),"
    " (2, 1, '/data/local/record/2.spx', '2024-01-01 10:00:02', 3, 0, NULL),"
    " (3, 3, NULL, NULL, NULL, NULL, '(NULL)'),"
    " (4, 4, 'x \"q\".spx', '', 0, 1, ''),"
    " (5, 99, '/mnt/mmc/record/5.spx', '2024-01-05', 5, 0, '无通话'),"
    " (6, 6, 'a.spx', '2024-01-03', 2, 0, '无向')",
    "INSERT INTO LeaveWord VALUES"
    " (1, '/data/local/record/1.spx', '问候', '2024-01-02 09:00:00', 12, 1),"
    " (2, NULL, NULL, NULL, NULL, NULL),"
    " (3, 'a,b.spx', '标题 \"引号\"', '', 0, 0)"};

class RecordTreeOutput : public RecordedOutputWindow {
protected:
    void SetUp() override {
        RecordedOutputWindow::SetUp();
        for (const char* sql : kFixture) seed(QString::fromUtf8(sql));
    }
    // The call and recording lists of the cache folder, by name.
    QMap<QString, QByteArray> recordLists() const {
        QMap<QString, QByteArray> lists;
        for (const QString& name : cacheFiles())
            if (name.endsWith(QStringLiteral(".tmp")) && !name.startsWith(QStringLiteral("Tree")))
                lists.insert(name, bytesOf(cache(name)));
        return lists;
    }
};

}  // namespace

// The rebuild writes the category lists; the lists of the local recordings
// and of all call recordings follow when their nodes are chosen.
TEST_F(RecordTreeOutput, NodesAndCacheFilesAreThoseAlwaysWritten) {
    main_->LoadRecordTree();
    main_->WriteVoiceRecordCache("3");
    main_->WriteVoiceRecordCache("4");
    ASSERT_TRUE(messages.boxes.isEmpty());
    expectOutputAsRecorded(kExpected, "TC_WRITE_RECORD_TREE_FILES");
}

// A list written on its own, while the window's bar follows its rows, is the
// file the rebuild wrote for it without anyone following them.
TEST_F(RecordTreeOutput, ListsWrittenOnTheirOwnAreThoseOfTheRebuild) {
    main_->LoadRecordTree();
    const QMap<QString, QByteArray> rebuilt = recordLists();
    ASSERT_EQ(rebuilt.keys(), (QStringList{"REC0.tmp", "REC2.tmp", "THJL0.tmp", "THJL1.tmp",
                                           "THJL2.tmp", "THJL3.tmp"}));
    for (const QString& name : rebuilt.keys()) QFile::remove(cache(name));
    for (const char* kind : {"0", "1", "2"}) main_->WriteVoiceRecordCache(kind);
    for (const char* kind : {"0", "1", "2", "3"}) main_->WriteCallRecordCache(kind);
    EXPECT_EQ(recordLists(), rebuilt);
}
