// The record and card clears on a full disk, in a folder that takes no
// writes and killed part way: a clear is whole or changes nothing, a failure
// names its cause and folder, rows and their recording files go together,
// and the next login finishes what a killed run left.
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "BackupFixture.h"
#include "platform/MessageService.h"
#include "support/FolderListing.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"
#include "support/ReadOnlyFolder.h"

namespace {

constexpr int kCalls = 60;
constexpr int kManyCalls = 3000;
const char* const kChildDataEnv = "TC_CLEAR_CHILD_DATA";
const char* const kChildStepEnv = "TC_CLEAR_CHILD_STEP";
const QString kNotCleared = QStringLiteral(" 清空记录失败 ！ ");
const QString kCardsNotCleared = QStringLiteral(" 清空名片失败 ！ ");
const QString kCardQuestion = QStringLiteral("确定清空当前名片吗");
const QString kCallFlags = QStringLiteral("SELECT CRec_RecFile FROM CallRecord ORDER BY CRec_Id");
const QString kVoices = QStringLiteral("SELECT VRec_RecFile FROM VoiceRecord ORDER BY VRec_Id");
const QString kCards = QStringLiteral("SELECT BC_Name FROM BusinessCard ORDER BY BC_Id");

class WholeClears : public BackupFixture {
protected:
    void SetUp() override {}
    // Logs in on dataDir with calls that each have a recording and its
    // file, and cards in a group of their own.
    void logInWithRecords(const QString& dataDir, int calls = kCalls) {
        logIn(dataDir);
        seed(QStringLiteral("INSERT INTO GrpCard VALUES (50, 0, '客户组', 1, 0);"));
        seedCallsWithRecordings(
            calls,
            QStringLiteral("INSERT INTO CallRecord VALUES (%1, 0, 1, '王', '%1', "
                           "'2024-01-01 10:00:00', 30, 1, 0);"
                           "INSERT INTO VoiceRecord VALUES (%1, %1, 'r/%1.spx', '2024-01-01', 30, "
                           "0, '');"
                           "INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (50, '名%1');"),
            [](int) { return QByteArray(300, 'a'); });
        main_->ShowRecordView();
    }
    // The user picks the root in the tree and clicks 清空记录, answering OK.
    void clearRoot(const QString& root) {
        const auto found = main_->tvShape->findItems(root, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        main_->tvShape->setCurrentItem(found.first());
        main_->tlbEditCleanRecord->setEnabled(true);
        messages.answer(platform::IDOK);
        QTest::mouseClick(main_->tlbEditCleanRecord, Qt::LeftButton, {}, QPoint(3, 3));
    }
    void clearCards() {
        messages.answer(platform::IDOK);
        QTest::mouseClick(main_->CleanBtn, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QStringList recordingFiles() const {
        QStringList files = filesBelow(main_->RecordDir);
        for (QString& f : files) f = f.section('=', 0, 0);
        return files;
    }
    // The calls' flags, the recordings and their files, as stored.
    QStringList stored() const {
        return userRows(kCallFlags) + userRows(kVoices) + recordingFiles();
    }
    QStringList flagsCleared() const { return QStringList(kCalls, QStringLiteral("0")); }
    QString failure(const QString& text, const QString& fault) const {
        return text + '\n' + fault +
               QDir::toNativeSeparators(QFileInfo(main_->UserDbFile).absolutePath());
    }
    QStringList cardTree() const {
        QStringList shown;
        for (QTreeWidgetItemIterator it(main_->tvTree); *it; ++it) shown.append((*it)->text(0));
        return shown;
    }
    // A small file system for the data folder, gone after the window; null
    // where none can be mounted.
    FullDisk* smallDisk() {
        disk_ = std::make_unique<FullDisk>(FullDisk::Kind::SmallTmpfs);
        if (disk_->kind() == FullDisk::Kind::SmallTmpfs) return disk_.get();
        disk_.reset();
        return nullptr;
    }

    std::unique_ptr<FullDisk> disk_;
};

// The room left decides how far the engine gets; whatever it is, the clear
// is whole, or changes nothing and says that the disk is full.
class RecordClearOnAFullDisk : public WholeClears, public ::testing::WithParamInterface<int> {};

TEST_P(RecordClearOnAFullDisk, IsWholeOrNamesTheFullDisk) {
    FullDisk* disk = smallDisk();
    if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here";
    logInWithRecords(disk->path());
    const QStringList before = stored();
    disk->leaveRoom(GetParam());
    clearRoot(QStringLiteral("通话录音管理"));
    disk->makeRoom();
    const QStringList after = stored();
    if (after == before) {
        EXPECT_TRUE(texts().contains(failure(kNotCleared, QStringLiteral("磁盘空间不足："))))
            << texts().join('|').toStdString();
    } else {
        EXPECT_EQ(after, flagsCleared()) << "a clear done half way";
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, RecordClearOnAFullDisk,
                         ::testing::Values(0, 4096, 8192, 16384, 32768));

TEST_F(WholeClears, ACardClearOnAFullDiskAsksOverStoredCardsAndNamesTheFullDisk) {
    FullDisk* disk = smallDisk();
    if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here";
    logInWithRecords(disk->path());
    main_->DeleteCacheFiles();
    disk->leaveRoom(0);
    // The list files cannot be written again: the stored cards still count.
    main_->ShowCardView();
    ASSERT_FALSE(QFileInfo::exists(main_->CacheDir + "Groups.lst"));
    messages.boxes.clear();
    clearCards();
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts().first(), kCardQuestion);
    disk->makeRoom();
    const QStringList cards = userRows(kCards);
    if (!cards.isEmpty()) {
        EXPECT_EQ(cards.size(), kCalls);
        EXPECT_TRUE(texts().contains(failure(kCardsNotCleared, QStringLiteral("磁盘空间不足："))));
    }
}

TEST_F(WholeClears, ClearsInAFolderThatTakesNoWritesChangeNothingAndSaySo) {
    logInWithRecords(QString());
    const ReadOnlyFolder userFolder(QFileInfo(main_->UserDbFile).absolutePath());
    if (!userFolder.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    const QStringList before = stored();
    const QString readOnly = QStringLiteral("文件夹只读，不能写入：");

    clearRoot(QStringLiteral("通话记录"));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(texts().contains(failure(kNotCleared, readOnly)))
        << texts().join('|').toStdString();

    messages.boxes.clear();
    main_->ShowCardView();
    clearCards();
    EXPECT_EQ(userRows(kCards).size(), kCalls);
    EXPECT_TRUE(texts().contains(failure(kCardsNotCleared, readOnly)))
        << texts().join('|').toStdString();
    EXPECT_TRUE(cardTree().contains(QStringLiteral("客户组")));
}

// The database file alone takes no writes, its folder does: the failures
// name the file, not the folder.
TEST_F(WholeClears, ClearsOfADatabaseFileThatTakesNoWritesNameTheFile) {
    logInWithRecords(QString());
    const ReadOnlyFolder file(main_->UserDbFile);
    if (!file.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    // The session opens the file again, as the next login would.
    main_->OpenUserWorkspace();
    main_->ShowRecordView();
    const QStringList before = stored();
    const QString named =
        QStringLiteral("文件只读，不能写入：") + QDir::toNativeSeparators(main_->UserDbFile);

    clearRoot(QStringLiteral("通话记录"));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(texts().contains(kNotCleared + '\n' + named)) << texts().join('|').toStdString();

    messages.boxes.clear();
    main_->ShowCardView();
    clearCards();
    EXPECT_EQ(userRows(kCards).size(), kCalls);
    EXPECT_TRUE(texts().contains(kCardsNotCleared + '\n' + named))
        << texts().join('|').toStdString();
}

// Recordings moved to another disk, with the record folder left as a link
// there: the clear removes the files where the link leads, as it removes the
// rows, and the link itself stays.
TEST_F(WholeClears, ARecordFolderThatIsALinkIsClearedWhereItLeads) {
    const QString dataDir = folder.file(QStringLiteral("data"));
    logInWithRecords(dataDir);
    const QString record = QDir::cleanPath(main_->RecordDir);
    const QString moved = folder.file(QStringLiteral("disk2-record"));
    main_.reset();
    ASSERT_TRUE(QDir().rename(record, moved));
    ASSERT_TRUE(QFile::link(moved, record));
    ASSERT_EQ(filesIn(moved).size(), kCalls);

    logIn(dataDir);
    main_->ShowRecordView();
    clearRoot(QStringLiteral("通话录音管理"));
    EXPECT_EQ(userRows(kVoices), QStringList());
    EXPECT_EQ(filesIn(moved), QStringList());
    EXPECT_EQ(texts().filter(kNotCleared), QStringList());
    EXPECT_TRUE(QFileInfo(record).isSymLink());
    EXPECT_EQ(workEntries(main_->UserDir), QStringList());
}

// A journal zeroed by a run killed between two transactions holds nothing to
// roll back: the next login removes it and leaves every row as it was.
TEST_F(WholeClears, TheNextLoginRemovesASpentJournal) {
    const QString dataDir = folder.file(QStringLiteral("data"));
    logInWithRecords(dataDir);
    const QStringList before = stored();
    const QString journal = main_->UserDbFile + "-journal";
    main_.reset();
    ASSERT_TRUE(writeFileBytes(journal, QByteArray(1 << 20, '\0')));

    logIn(dataDir);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(userRows("PRAGMA integrity_check"), QStringList{"ok"});
}

// ---------------------------------------------------------------- killed

// Where the child kills itself: once the files to delete are written down
// (the rows not yet committed), or once the first file went (the rows
// committed, most files still there).
struct KilledClear {
    const char* step;
    bool rowsGone;
};
void PrintTo(const KilledClear& k, std::ostream* out) {
    *out << k.step;
}

class KilledRecordClear : public WholeClears, public ::testing::WithParamInterface<KilledClear> {};

TEST_P(KilledRecordClear, LeavesRowsAndFilesTogetherAfterTheNextLogin) {
    const QString dataDir = folder.file(QStringLiteral("data"));
    // Enough files that their deletion outlasts the watching thread's turn.
    logInWithRecords(dataDir, kManyCalls);
    const QStringList before = stored();
    main_.reset();

    ASSERT_TRUE(RunKilledChild("KilledClearChild.RunsForTheParent",
                               {{kChildDataEnv, dataDir}, {kChildStepEnv, GetParam().step}}))
        << "the clear ended before the chosen step";

    logIn(dataDir);
    if (GetParam().rowsGone) {
        EXPECT_EQ(userRows(kVoices), QStringList{});
        EXPECT_EQ(recordingFiles(), QStringList{}) << "files whose rows are gone";
    } else {
        EXPECT_EQ(stored(), before);
    }
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledRecordClear,
                         ::testing::Values(KilledClear{"listWritten", false},
                                           KilledClear{"firstFileGone", true}),
                         [](const auto& info) { return std::string(info.param.step); });

// Not a test of its own: the body of the child processes above.
class KilledClearChild : public WholeClears {};

TEST_F(KilledClearChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kChildDataEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill tests";
    logIn(dataDir);
    main_->ShowRecordView();
    const bool afterRows = qEnvironmentVariable(kChildStepEnv) == QLatin1String("firstFileGone");
    const QByteArray watched = QFile::encodeName(main_->RecordDir + "r/1.spx");
    const QString userDir = main_->UserDir;
    {
        // The clear runs without a turn of the event loop.
        const KillWhen atTheStep([&] {
            return afterRows ? ::access(watched.constData(), F_OK) != 0
                             : !workEntries(userDir).isEmpty();
        });
        clearRoot(QStringLiteral("通话记录"));
    }
    FAIL() << "the clear ended before the chosen step";
}

}  // namespace
