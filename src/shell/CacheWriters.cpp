// The main window's writers of the list cache files: each runs one export of
// the user database and saves its lines under a fixed name in the cache
// folder, where the list loaders and the tree rebuilds read them.
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ExportProgress.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "platform/BusyWindow.h"
#include "platform/ProgressPacer.h"
#include "shell/RepaintingExportProgress.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

using namespace shell;

namespace {

using Export = std::function<int(TDBApp&, QStringList&)>;

// Where the window repaints during exports, it also does so before the
// query and after the file is saved, each a long step of its own.
void repaintBetweenSteps() {
    if (auto* repainting = dynamic_cast<RepaintingExportProgress*>(exportProgress()))
        repainting->RepaintWhenDue();
}

// Saves the export's lines. An export without rows removes an earlier file of
// that name, so a list never shows rows the database no longer holds. The
// answer is why the lines are held in the file's place, if they are.
platform::WriteFault writeList(const QString& path, const Export& exportRows) {
    if (!DBApp) return platform::WriteFault::None;
    QStringList lines;
    repaintBetweenSteps();
    const int rows = exportRows(*DBApp, lines);
    platform::WriteFault fault = platform::WriteFault::None;
    if (rows != 0 && !lines.isEmpty())
        fault = SaveCacheFile(path, lines);
    else
        RemoveListFile(path);
    repaintBetweenSteps();
    return fault;
}

// An id reaches a query only as a parsed integer; any other text writes no
// file and runs no query.
platform::WriteFault writeForId(const QString& path, const QString& id,
                                const std::function<int(TDBApp&, QStringList&, int)>& exportRows) {
    int number = 0;
    if (!TDBManage::ParseId(id, number)) return platform::WriteFault::None;
    return writeList(path,
                     [&](TDBApp& db, QStringList& lines) { return exportRows(db, lines, number); });
}

// Puts a list written as its rows were read in place, or removes an earlier
// file of that name where it got no rows. Where the file cannot be written,
// the rows are read once more (exportHeld) into a copy held in its place;
// the answer is why.
platform::WriteFault commitStreamed(const QString& path, ListFileWriter& file, int rows,
                                    const std::function<void(ListFileWriter&)>& exportHeld) {
    if (rows <= 0) {
        RemoveListFile(path);
        return platform::WriteFault::None;
    }
    try {
        file.commit();
    } catch (const ListFileError& e) {
        if (e.fault == platform::WriteFault::None) throw;
        ListFileWriter held(path, ListFileWriter::HeldInstead{});
        exportHeld(held);
        held.commit();
        return e.fault;
    }
    return platform::WriteFault::None;
}

// As writeForId, for the lists long enough to be worth not holding: the
// lines go into the file as the rows are read.
template <class ExportRows>
platform::WriteFault streamForId(const QString& path, const QString& id, ExportRows exportRows) {
    int number = 0;
    if (!DBApp || !TDBManage::ParseId(id, number)) return platform::WriteFault::None;
    ListFileWriter file(path, platform::SafeSave::Durability::AtomicOnly);
    repaintBetweenSteps();
    const platform::WriteFault fault =
        commitStreamed(path, file, exportRows(*DBApp, file, number),
                       [&](ListFileWriter& held) { exportRows(*DBApp, held, number); });
    repaintBetweenSteps();
    return fault;
}

// The window repaints and takes its input between steps; the rebuild keeps
// the window busy, so no command starts in the middle of it.
void letWindowPaint() {
    platform::BusyWindow::TakeEvents();
}

// Gives the window its turn whenever the longest wait without one has
// passed, or at once when asked.
class WindowTurns {
public:
    WindowTurns() { since_.start(); }
    void take() {
        letWindowPaint();
        since_.restart();
    }
    void takeWhenDue() {
        if (since_.hasExpired(RepaintingExportProgress::kIntervalMs)) take();
    }

private:
    QElapsedTimer since_;
};

}  // namespace

shell::RepaintingExportProgress::RepaintingExportProgress(bool showSteps)
    : previous_(setExportProgress(this)), shownTo_(showSteps ? previous_ : nullptr) {
    sinceRepaint_.start();
}

shell::RepaintingExportProgress::~RepaintingExportProgress() {
    setExportProgress(previous_);
}

void shell::RepaintingExportProgress::ProgressStart(int maximum) {
    if (shownTo_) shownTo_->ProgressStart(maximum);
    RepaintWhenDue();
}

void shell::RepaintingExportProgress::ProgressStep() {
    if (shownTo_) shownTo_->ProgressStep();
    // The clock is read once in a while: a row takes a few microseconds.
    if (++rows_ % 64 == 0) RepaintWhenDue();
}

void shell::RepaintingExportProgress::ProgressReset() {
    if (shownTo_) shownTo_->ProgressReset();
    RepaintWhenDue();
}

void shell::RepaintingExportProgress::RepaintWhenDue() {
    if (sinceRepaint_.elapsed() < kIntervalMs) return;
    letWindowPaint();
    sinceRepaint_.restart();
}

namespace {

// The cache files of one category list's members: the list file, the caption
// of its id field and the writer of one member's file.
struct MemberCaches {
    QString listPath;
    QString idCaption;
    std::function<void(const QString&)> write;
};

// The id field of every row of a category list, none when the list or its
// id column is missing.
QStringList memberIds(const MemberCaches& caches) {
    QStringList ids;
    if (!ListFileExists(caches.listPath)) return ids;
    const QStringList lines = LoadListFile(caches.listPath);
    if (lines.isEmpty()) return ids;
    const int column = IndexOfLabel(lines[0], caches.idCaption);
    if (column < 0) return ids;
    ids.reserve(lines.size() - 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = SplitCommaText(lines[i]);
        if (column < fields.size()) ids.append(fields[column]);
    }
    return ids;
}

// Writes the members' cache files of every list in turn. The bar counts
// members and is shown, with the window repainting, only as often as the
// pacer allows; the exports' own per-row steps are not shown meanwhile.
void writeMemberCaches(QProgressBar* bar, const std::vector<MemberCaches>& lists) {
    std::vector<std::pair<const MemberCaches*, QString>> members;
    for (const MemberCaches& caches : lists)
        for (const QString& id : memberIds(caches)) members.emplace_back(&caches, id);
    const qint64 total = qint64(members.size());
    platform::ProgressPacer pacer(total);
    bar->setRange(0, int(std::max<qint64>(total, 1)));
    bar->setValue(0);
    letWindowPaint();
    const ScopedExportProgress quiet(nullptr);
    // Where a hundredth of the members takes long (large groups), the window
    // still gets its turn between two of them, with the bar as it stands.
    WindowTurns turns;
    for (qint64 done = 0; done < total; ++done) {
        members[size_t(done)].first->write(members[size_t(done)].second);
        if (pacer.due(done + 1)) {
            bar->setValue(int(done + 1));
            turns.take();
        } else {
            turns.takeWhenDue();
        }
    }
}

// A member list of tens of thousands of rows (a record category of a large
// call history, a large group): the window repaints inside its export; the
// bar keeps counting members.
std::function<void(const QString&)> repaintingWriter(std::function<void(const QString&)> write) {
    return [write = std::move(write)](const QString& id) {
        const RepaintingExportProgress repainting(false);
        write(id);
    };
}

QString callRecordQuery(const QString& where) {
    return QStringLiteral(
               "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate,CRec_CallSeconds, "
               "CRec_recFile FROM CallRecord ") +
           where + QStringLiteral(" ORDER BY CRec_Id DESC ");
}

// The list of every call, call kind 3.
const QString kEveryCallList = QStringLiteral("THJL3.tmp");

QString callRecordsOfDirectionQuery(int direction) {
    return callRecordQuery(QStringLiteral("WHERE CRec_Dir = %1").arg(direction));
}

// Every call, with the direction whose list it belongs in as an eighth
// column, by the same test as each direction's own query.
const QString kCallRecordsByDirectionQuery = QStringLiteral(
    "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate,CRec_CallSeconds, "
    "CRec_recFile, CASE WHEN CRec_Dir = 0 THEN 0 WHEN CRec_Dir = 1 THEN 1 WHEN CRec_Dir = 2 "
    "THEN 2 END FROM CallRecord ORDER BY CRec_Id DESC ");

QString voiceRecordQuery(const QString& condition) {
    return QStringLiteral(
               "SELECT VoiceRecord.VRec_Id, CallRecord.CRec_Dir,CallRecord.CRec_Name,"
               "CallRecord.CRec_Phone,CallRecord.CRec_CallDate,VoiceRecord.VRec_RecDate,"
               "VoiceRecord.VRec_RecSeconds,VoiceRecord.VRec_RecFile,VoiceRecord.VRec_Note FROM "
               "CallRecord, VoiceRecord WHERE CallRecord.CRec_Id = VoiceRecord.CRec_Id") +
           condition + QStringLiteral(" ORDER BY VoiceRecord.VRec_id DESC ");
}

const QString kLeaveWordQuery = QStringLiteral(
    "SELECT LW_Id, LW_Title, LW_Date, LW_Seconds, LW_RecFile, LW_State  FROM LeaveWord ORDER BY "
    "LW_Id DESC ");

// The call categories are numbered unlike the directions they show:
// 0 missed (direction 2), 1 answered (0), 2 dialled (1).
int directionOfCallKind(int kind) {
    switch (kind) {
        case 0:
            return 2;
        case 1:
            return 0;
        case 2:
            return 1;
        default:
            return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- card view

void TfrmMain::WriteGroupsList() {
    noteListFault(writeList(CacheDir + QStringLiteral("Groups.lst"),
                            [](TDBApp& db, QStringList& lines) { return db.ExportGroups(lines); }));
}

void TfrmMain::WriteDepartmentList() {
    noteListFault(writeList(CacheDir + QStringLiteral("Deps.lst"), [](TDBApp& db,
                                                                      QStringList& lines) {
        return db.ExportDepartments(
            lines,
            QStringLiteral(" SELECT Dep_Id, pDep_Id, Dep_Level, Dep_Name, Dep_Leader,"
                           "Dep_PhoneAreaCode, Dep_Phone, dep_Anotherphone, Dep_fax,Dep_business, "
                           "Dep_PostCode, Dep_Address, Dep_Order,Dep_Status FROM Department WHERE "
                           "Dep_Level = 0  ORDER BY Dep_Order"));
    }));
}

void TfrmMain::WriteCardGroupCache(const QString& groupId) {
    noteListFault(streamForId(
        CacheDir + QStringLiteral("Grp") + groupId + QStringLiteral(".tmp"), groupId,
        [](TDBApp& db, ListFileWriter& file, int id) { return db.ExportGroupCards(file, id); }));
}

void TfrmMain::WriteStaffCache(const QString& departmentId) {
    noteListFault(writeForId(
        CacheDir + QStringLiteral("Dep") + departmentId + QStringLiteral(".tmp"), departmentId,
        [](TDBApp& db, QStringList& lines, int id) {
            return db.ExportStaff(
                lines,
                QStringLiteral("SELECT * FROM Staff WHERE Dep_Id = %1 ORDER BY SC_Order").arg(id));
        }));
}

void TfrmMain::WriteResGroupList() {
    noteListFault(
        writeList(CacheDir + QStringLiteral("Ress.lst"),
                  [](TDBApp& db, QStringList& lines) { return db.ExportResourceGroups(lines); }));
}

void TfrmMain::WriteLocalResourceCache(const QString& categoryId) {
    noteListFault(writeForId(CacheDir + QStringLiteral("Res") + categoryId + QStringLiteral(".tmp"),
                             categoryId, [](TDBApp& db, QStringList& lines, int id) {
                                 return db.ExportLocalResources(lines, QString::number(id));
                             }));
}

// ---------------------------------------------------------------- record view

void TfrmMain::WriteRecordKindList() {
    noteListFault(
        writeList(CacheDir + QStringLiteral("Rec.lst"),
                  [](TDBApp& db, QStringList& lines) { return db.ExportRecordGroups(lines); }));
}

void TfrmMain::WriteCallKindList() {
    noteListFault(
        writeList(CacheDir + QStringLiteral("Thjl.lst"),
                  [](TDBApp& db, QStringList& lines) { return db.ExportThjlGroups(lines); }));
}

// Kind 3 the local recordings, 4 all call recordings, any other the call
// recordings of that direction.
void TfrmMain::WriteVoiceRecordCache(const QString& kind) {
    noteListFault(streamForId(CacheDir + QStringLiteral("REC") + kind + QStringLiteral(".tmp"),
                              kind, [](TDBApp& db, ListFileWriter& file, int k) {
                                  if (k == 3) return db.ExportLeaveWords(file, kLeaveWordQuery);
                                  const QString condition =
                                      k == 4
                                          ? QString()
                                          : QStringLiteral(" AND CallRecord.CRec_Dir = %1").arg(k);
                                  return db.ExportVoiceRecords(file, voiceRecordQuery(condition));
                              }));
}

// Kind 3 all call records, 0 to 2 the call categories; any other kind none.
void TfrmMain::WriteCallRecordCache(const QString& kind) {
    noteListFault(streamForId(CacheDir + QStringLiteral("THJL") + kind + QStringLiteral(".tmp"),
                              kind, [](TDBApp& db, ListFileWriter& file, int k) {
                                  if (k == 3)
                                      return db.ExportCallRecords(file, callRecordQuery(QString()));
                                  const int direction = directionOfCallKind(k);
                                  if (direction < 0) return 0;
                                  return db.ExportCallRecords(
                                      file, callRecordsOfDirectionQuery(direction));
                              }));
}

// The list of every call (kind 3) and those of the call kinds named, from
// one pass over every call; a kind named twice or unknown is written on its own.
void TfrmMain::WriteCallRecordCaches(const QStringList& kinds) {
    if (!DBApp) return;
    constexpr auto durability = platform::SafeSave::Durability::AtomicOnly;
    const QString allPath = CacheDir + kEveryCallList;
    ListFileWriter all(allPath, durability);
    std::optional<ListFileWriter> files[3];
    QString paths[3];
    ListFileWriter* byDirection[3] = {};
    QStringList onTheirOwn;
    for (const QString& kind : kinds) {
        int number = 0;
        const int direction = TDBManage::ParseId(kind, number) ? directionOfCallKind(number) : -1;
        if (direction < 0 || byDirection[direction]) {
            onTheirOwn << kind;
            continue;
        }
        paths[direction] = CacheDir + QStringLiteral("THJL") + kind + QStringLiteral(".tmp");
        byDirection[direction] = &files[direction].emplace(paths[direction], durability);
    }
    repaintBetweenSteps();
    int directionRows[3] = {};
    const int rows = DBApp->ExportCallRecordsByDirection(all, byDirection, directionRows,
                                                         kCallRecordsByDirectionQuery);
    noteListFault(commitStreamed(allPath, all, rows, [](ListFileWriter& held) {
        DBApp->ExportCallRecords(held, callRecordQuery(QString()));
    }));
    for (int direction = 0; direction < 3; ++direction) {
        if (!byDirection[direction]) continue;
        noteListFault(commitStreamed(paths[direction], *byDirection[direction],
                                     directionRows[direction], [direction](ListFileWriter& held) {
                                         DBApp->ExportCallRecords(
                                             held, callRecordsOfDirectionQuery(direction));
                                     }));
    }
    repaintBetweenSteps();
    for (const QString& kind : onTheirOwn) WriteCallRecordCache(kind);
}

// ---------------------------------------------------------------- search results

void TfrmMain::WriteCardResult(const QString& sql) {
    noteListFault(
        writeList(CacheDir + QStringLiteral("card.rst"),
                  [&](TDBApp& db, QStringList& lines) { return db.ExportCards(lines, sql); }));
}

void TfrmMain::WriteStaffResult(const QString& sql) {
    noteListFault(
        writeList(CacheDir + QStringLiteral("dep.rst"),
                  [&](TDBApp& db, QStringList& lines) { return db.ExportStaff(lines, sql); }));
}

void TfrmMain::WriteVoiceRecordResult(const QString& sql) {
    noteListFault(writeList(
        CacheDir + QStringLiteral("Record.rst"),
        [&](TDBApp& db, QStringList& lines) { return db.ExportVoiceRecords(lines, sql); }));
}

void TfrmMain::WriteLocalRecordResult(const QString& sql) {
    noteListFault(
        writeList(CacheDir + QStringLiteral("Local.rst"),
                  [&](TDBApp& db, QStringList& lines) { return db.ExportLeaveWords(lines, sql); }));
}

void TfrmMain::WriteCallRecordResult(const QString& sql) {
    noteListFault(writeList(
        CacheDir + QStringLiteral("Thjl.rst"),
        [&](TDBApp& db, QStringList& lines) { return db.ExportCallRecords(lines, sql); }));
}

// ---------------------------------------------------------------- view-wide builders

void TfrmMain::LoadCardCaches() {
    startCacheProgress();
    WriteGroupsList();
    WriteDepartmentList();
    // Written at every card rebuild, so the category allocator learns every
    // category id in use.
    WriteResGroupList();
    // A group or department of a large import is tens of thousands of rows.
    writeMemberCaches(
        prbMain,
        {{CacheDir + QStringLiteral("Groups.lst"), CaptionsOf(&TParamL::CardGroupLabel).CardGroupId,
          repaintingWriter([this](const QString& id) { WriteCardGroupCache(id); })},
         {CacheDir + QStringLiteral("Deps.lst"), CaptionsOf(&TParamL::DepartmentLabel).DepId,
          repaintingWriter([this](const QString& id) { WriteStaffCache(id); })},
         {CacheDir + QStringLiteral("Ress.lst"), CaptionsOf(&TParamL::ResGroupLabel).ResourceId,
          repaintingWriter([this](const QString& id) { WriteLocalResourceCache(id); })}});
    endCacheProgress();
}

void TfrmMain::LoadRecordCaches() {
    startCacheProgress();
    WriteRecordKindList();
    WriteCallKindList();
    const MemberCaches callKinds = {
        CacheDir + QStringLiteral("Thjl.lst"), CaptionsOf(&TParamL::ThjlGroupLabel).THJLId,
        repaintingWriter([this](const QString& id) { WriteCallRecordCache(id); })};
    // The list shown before the rebuild is most often the one shown after
    // it: where that is the list of every call, it is written now, in one
    // pass with the call kinds' lists, which it holds every line of.
    const bool everyCallShown = ShownListFile == CacheDir + kEveryCallList;
    std::vector<MemberCaches> members = {
        {CacheDir + QStringLiteral("Rec.lst"), CaptionsOf(&TParamL::RecordGroupLabel).Id,
         repaintingWriter([this](const QString& id) { WriteVoiceRecordCache(id); })}};
    if (!everyCallShown) members.push_back(callKinds);
    writeMemberCaches(prbMain, members);
    // Its rows go to the bar, as the shown list's always do.
    if (everyCallShown) WriteCallRecordCaches(memberIds(callKinds));
    endCacheProgress();
}

// The lists the shown view's tree is made of; the member lists are written
// again when they are next shown.
void TfrmMain::WriteViewLists() {
    if (CacheDir.isEmpty()) return;
    try {
        if (ViewName == kCardView) {
            WriteGroupsList();
            WriteDepartmentList();
            WriteResGroupList();
        } else {
            WriteRecordKindList();
            WriteCallKindList();
        }
    } catch (const ListFileError&) {
        // The next rebuild of the tree says what went wrong.
    }
}

void TfrmMain::noteListFault(platform::WriteFault fault) {
    if (listFault_ == platform::WriteFault::None) listFault_ = fault;
}

void TfrmMain::deleteCacheFilesForRebuild() {
    WindowTurns turns;
    DeleteCacheFiles([&] { turns.takeWhenDue(); });
}

void TfrmMain::startCacheProgress() {
    if (QLabel* panel = StatusPanel(2)) panel->setText(QStringLiteral(" 数据加载中 ... ."));
    prbMain->setRange(0, 2);
    prbMain->setValue(0);
    letWindowPaint();
}

void TfrmMain::endCacheProgress() {
    prbMain->setValue(prbMain->maximum());
    letWindowPaint();
    prbMain->setValue(0);
    if (QLabel* panel = StatusPanel(2)) panel->setText(QStringLiteral(" "));
}

bool TfrmMain::CacheFilesExist(int kind) const {
    static const QStringList cardLists = {QStringLiteral("Groups.lst"), QStringLiteral("Deps.lst")};
    static const QStringList recordLists = {
        QStringLiteral("REC0.tmp"), QStringLiteral("REC1.tmp"),  QStringLiteral("REC2.tmp"),
        QStringLiteral("REC3.tmp"), QStringLiteral("THJL0.tmp"), QStringLiteral("THJL1.tmp"),
        QStringLiteral("THJL2.tmp")};
    if (CacheDir.isEmpty() || (kind != 1 && kind != 2)) return false;
    for (const QString& name : kind == 1 ? cardLists : recordLists)
        if (ListFileExists(CacheDir + name)) return true;
    return false;
}
