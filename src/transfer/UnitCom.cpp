#include "transfer/UnitCom.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <utility>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "core/RecordingPaths.h"
#include "core/RunningWorkers.h"
#include "database/Dbmanage.h"
#include "database/ReceivedRecords.h"
#include "database/RecordingDeletes.h"
#include "platform/AnsiText.h"
#include "platform/BusyWindow.h"
#include "platform/Deleter.h"
#include "platform/JobGate.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "transfer/CardPackage.h"
#include "transfer/ExportRecList.h"
#include "transfer/FrameWriter.h"
#include "transfer/RecieveDB.h"
#include "transfer/RecieveRecord.h"
#include "transfer/TransferText.h"
#include "transfer/thdSend.h"

TfrmCom* frmCom = nullptr;

namespace {

QLabel* addLabel(QWidget* owner, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, owner);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QString portName() {
    return ParamL ? ParamL->PortName : QString();
}

void showPlainMessage(const QString& text) {
    platform::MessageBox(text, QApplication::applicationName(), platform::MB_OK);
}

// A failed copy or merge leaves the received database where it is, and the
// user is told where, so that nothing received is lost.
void showKeptMessage(const QString& text, const QString& kept) {
    platform::MessageBox(text + QStringLiteral("\n接收的数据保留在：") + kept,
                         QStringLiteral("解包"), platform::MB_OK);
}

// A step of the receive's job that failed, with why where it is known.
void showJobFault(const QString& text, const QString& why) {
    platform::MessageBox(why.isEmpty() ? text : text + QLatin1Char('\n') + why,
                         QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

TfrmCom::TfrmCom(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCom"));
    // Its own window on the desktop, on top, without a close box.
    setParent(nullptr);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("接收数据"));
    setCursor(Qt::WaitCursor);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(262, 153);
    move(558, 166);
    buildControls();
}

TfrmCom::~TfrmCom() {
    FormDestroy();
}

void TfrmCom::buildControls() {
    imgCom = new QLabel(this);
    imgCom->setObjectName(QStringLiteral("imgCom"));
    imgCom->setGeometry(24, 17, 33, 33);
    imgCom->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(33, 33));
    lblCom = addLabel(this, "lblCom", QString(), 63, 30);
    lblCom->resize(190, 16);
    prbCom = new QProgressBar(this);
    prbCom->setObjectName(QStringLiteral("prbCom"));
    prbCom->setGeometry(24, 56, 217, 20);
    prbCom->setTextVisible(false);
    lblTimeTrans = addLabel(this, "lblTimeTrans", QStringLiteral("传输时间(秒)："), 24, 82);
    lblTime = addLabel(this, "lblTime", QStringLiteral("0"), 112, 82);
    lblTime->resize(30, 16);
    lblRecordCount = addLabel(this, "lblRecordCount", QStringLiteral("记录数："), 144, 82);
    lblRecCount = addLabel(this, "lblRecCount", QStringLiteral("0"), 196, 80);
    lblRecCount->resize(61, 16);
    showCounts(false);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(96, 100, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCom::btnCancelClick);

    tmCom = new QTimer(this);
    tmCom->setObjectName(QStringLiteral("tmCom"));
    tmCom->setInterval(1000);
    connect(tmCom, &QTimer::timeout, this, &TfrmCom::tmComTimer);
    tmrTransform = new QTimer(this);
    tmrTransform->setObjectName(QStringLiteral("tmrTransform"));
    tmrTransform->setInterval(1000);
    connect(tmrTransform, &QTimer::timeout, this, &TfrmCom::tmrTransformTimer);
    tmrTransform->start();
}

void TfrmCom::showCounts(bool shown) {
    lblRecordCount->setVisible(shown);
    lblRecCount->setVisible(shown);
}

QString TfrmCom::receivedPath() const {
    return frmMain->UserDir + QLatin1String(platform::kReceivedDbName);
}

QString TfrmCom::RecordListPath() const {
    return frmMain->UserDir + QLatin1String(kRecordListName);
}

QString TfrmCom::exportListPath() const {
    return frmMain->UserDir + QLatin1String(kExportListName);
}

// ---------------------------------------------------------------- the job

bool TfrmCom::beginReceiveJob(bool newReceive, bool cards) {
    // A fetch goes on with the job of the receive before it; a new receive
    // never runs under a job that has not ended (one waiting in the picker).
    if (receiveJob_.Active()) {
        if (newReceive)
            platform::MessageBox(QStringLiteral("正在与电话传输数据，请等传输结束后再操作！"),
                                 QStringLiteral("提示"),
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
        return !newReceive;
    }
    if (BeginReceiveJob(receiveJob_, frmMain->UserDir, frmMain->UserDbFile, cards)) return true;
    showJobFault(QStringLiteral("打开文件出错：") + frmMain->UserDir + QStringLiteral("!"),
                 platform::FaultText(receiveJob_.Fault(), frmMain->UserDir));
    return false;
}

// A receive kept after its storing failed goes with its user's next receive:
// its database and the recordings that no row names. One another user kept
// is that user's: it is left, locked no more, for that user's next receive.
// A left receive that the login could not store was told as kept: it goes
// the same way, before the next receive writes its database in its place.
void TfrmCom::finishKeptReceives() {
    if (!DBApp || frmMain->CurrentDbFile != frmMain->UserDbFile) return;
    auto finishers =
        KeptReceiveFinishers(frmMain->UserDir, frmMain->RecordDir, frmMain->UserDbFile, *DBApp);
    finishers.insert(QLatin1String(kFetchWork), finishers.value(QLatin1String(kKeptReceiveWork)));
    if (keptReceive_.Active()) {
        const platform::JournalFinisher finish = finishers.value(keptEntry_.kind);
        if (keptEntry_.folder != frmMain->UserDir)
            keptReceive_.Leave();
        else if (finish && finish(keptEntry_))
            keptReceive_.End();
    }
    platform::FinishUnfinishedWork(frmMain->UserDir, finishers);
}

// What stays with a kept receive is written down in an entry of its own;
// where that cannot be written, the receive's own entry serves for it, as
// it lists all of it (the next login, should one come first, stores it).
void TfrmCom::keepReceive() {
    QStringList recordings;
    for (const QString& remote : transfertext::ReadLines(exportListPath())) {
        const QString relative = platform::RelativeInside(
            frmMain->UserDir, LocalRecordingPath(frmMain->RecordDir, remote));
        if (!relative.isEmpty()) recordings << relative;
    }
    if (!KeepReceive(keptReceive_, frmMain->UserDir, frmMain->UserDbFile, recordings)) {
        showJobFault(QStringLiteral("不能记下保留的接收数据。"),
                     platform::FaultText(keptReceive_.Fault(), frmMain->UserDir));
        keptReceive_ = std::move(receiveJob_);
    }
    keptEntry_ = {keptReceive_.File(),
                  frmMain->UserDir,
                  QLatin1String(kKeptReceiveWork),
                  DatabaseValues(frmMain->UserDir, frmMain->UserDbFile),
                  QStringList{QLatin1String(platform::kReceivedDbName)} + recordings,
                  {}};
}

void TfrmCom::endReceiveJob(bool kept) {
    fetched_.reset();
    if (!receiveJob_.Active()) return;
    QStringList files{QLatin1String(kRecordListName), QLatin1String(kExportListName)};
    if (kept)
        keepReceive();
    else if (frmMain->CurrentDbFile != receivedPath())
        files.prepend(QLatin1String(platform::kReceivedDbName));
    QStringList left;
    for (const QString& file : files)
        if (!platform::RemoveInside(frmMain->UserDir, file))
            left << QDir::toNativeSeparators(platform::JoinPath(frmMain->UserDir, file));
    // Where the receive's entry serves the kept receive, what it lists goes with that.
    if (!receiveJob_.Active()) return;
    // The job ends all the same: its entry, left, would have the next login
    // tell a receive whose rows are in as not completed.
    if (!left.isEmpty())
        showJobFault(
            QStringLiteral("不能删除文件：\n") + left.join(QLatin1Char('\n')),
            platform::FaultText(platform::FaultOfFolder(frmMain->UserDir), frmMain->UserDir));
    if (!receiveJob_.End()) receiveJob_.Leave();
}

// ---------------------------------------------------------------- entry points

void TfrmCom::StartReceive(bool database) {
    if (RefusedWhileTransferRuns()) return;
    if (portName().isEmpty()) {
        showPlainMessage(transfertext::kNoPort);
        return;
    }
    if (database) {
        // A received database kept from an earlier receive goes now; one
        // open as the current database is never deleted.
        finishKeptReceives();
        if (frmMain->CurrentDbFile != receivedPath()) QFile::remove(receivedPath());
    }
    if (!beginReceiveJob(database, database && frmMain->CardMode)) return;
    show();
    lblCom->setText(QStringLiteral("正在从智能电话接收数据 ...."));
    setWindowTitle(QStringLiteral("接收数据"));
    try {
        if (database) {
            Mode = kReceiveDatabase;
            beginRun(new RecieveDb(frmMain->UserDir, portName(), frmMain->UsbConnected));
        } else {
            showCounts(true);
            Mode = kFetchRecordings;
            auto* fetch = new RecieveRecord(frmMain->RecordDir, frmMain->UserDir, portName(),
                                            FetchTotal, frmMain->UsbConnected);
            fetch->SetJournal(frmMain->UserDir, frmMain->UserDbFile, &receiveJob_);
            fetchRequested_ = transfertext::ReadLines(fetch->RecordListPath()).size();
            beginRun(fetch);
        }
    } catch (...) {
        Mode = kIdle;
        Busy = false;
        hide();
        throw;
    }
}

void TfrmCom::SendCards() {
    if (RefusedWhileTransferRuns()) return;
    Mode = kSendCards;
    Success = false;
    setWindowTitle(QStringLiteral("发送数据"));
    showCounts(true);
    lblRecCount->setText(QStringLiteral("0"));
    lblCom->setText(QStringLiteral("正在向智能电话传送全部名片 ...."));
    if (portName().isEmpty()) {
        showPlainMessage(transfertext::kNoPort);
        return;
    }
    try {
        show();
        packWhileMainWindowBusy();
        if (!isVisible()) return;
        lblCom->setText(QStringLiteral("发送数据，请稍候..."));
        beginRun(new thdSend(frmMain->UserDir, portName()));
    } catch (AppException& e) {
        Mode = kIdle;
        Busy = false;
        hide();
        e.Show();
    }
}

void TfrmCom::UnpackWithoutRecordings() {
    fetchRequested_ = -1;
    show();
    Mode = kFetchRecordings;
    hide();
}

void TfrmCom::beginRun(TransferWorker* worker) {
    worker_ = worker;
    lastOutcome_.reset();
    Failed = false;
    errorShownThisRun_ = false;
    connect(worker, &TransferWorker::progressMaximum, this, &TfrmCom::onProgressMaximum,
            Qt::QueuedConnection);
    connect(worker, &TransferWorker::progressStep, this, &TfrmCom::StepProgress,
            Qt::QueuedConnection);
    connect(worker, &TransferWorker::countStep, this, &TfrmCom::onCountStep, Qt::QueuedConnection);
    connect(worker, &TransferWorker::countText, this, &TfrmCom::onCountText, Qt::QueuedConnection);
    connect(worker, &TransferWorker::errorRaised, this, &TfrmCom::onError, Qt::QueuedConnection);
    connect(worker, &TransferWorker::transferFinished, this, &TfrmCom::onFinished,
            Qt::QueuedConnection);
    worker->start();
}

// ---------------------------------------------------------------- notices

void TfrmCom::onProgressMaximum(int maximum) {
    prbCom->setMaximum(maximum);
}

void TfrmCom::StepProgress() {
    if (prbCom->value() < prbCom->maximum())
        prbCom->setValue(prbCom->value() + 1);
    else
        prbCom->setValue(0);
}

void TfrmCom::onCountStep() {
    if (lblRecCount->isHidden()) return;
    lblRecCount->setText(QString::asprintf("%i", lblRecCount->text().toInt() + 1));
}

void TfrmCom::onCountText(const QString& text) {
    if (!lblRecCount->isHidden()) lblRecCount->setText(text);
}

void TfrmCom::onError(int level, const QString& message) {
    errorShownThisRun_ = true;
    AppException(level, message).Show();
}

void TfrmCom::onFinished(TransferWorker::Outcome outcome) {
    lastOutcome_ = outcome;
    Busy = false;
    worker_.clear();
    switch (outcome) {
        case TransferWorker::Outcome::Completed:
            Failed = false;
            if (Mode == kSendCards || Mode == kRestore) Success = true;
            break;
        case TransferWorker::Outcome::PortFailed:
            Failed = true;
            Mode = kIdle;
            break;
        case TransferWorker::Outcome::Failed:
            Failed = true;
            explainSilentFailure();
            break;
        case TransferWorker::Outcome::Cancelled:
            Failed = true;
            break;
        case TransferWorker::Outcome::NothingSent:
            break;
    }
}

// The workers report a run that the telephone stopped, or that the USB
// connection's loss ended, without a message of their own.
void TfrmCom::explainSilentFailure() {
    if (errorShownThisRun_) return;
    const bool usbLost = frmMain && !frmMain->UsbConnected.load();
    AppException(2, usbLost ? transfertext::kUsbLost : transfertext::kTelephoneStopped).Show();
}

// ---------------------------------------------------------------- window

void TfrmCom::btnCancelClick() {
    if (worker_) {
        btnCancel->setEnabled(false);
        worker_->Cancel();
    }
    // A cancelled fetch still imports what arrived.
    if (Mode != kFetchRecordings) Mode = kIdle;
    if (!worker_) {
        Busy = false;
        platform::RunWhenNoJob(this, [this] {
            if (!Busy && isVisible()) hide();
        });
    }
}

void TfrmCom::reject() {
    // Once the run has ended the window hides by itself and does its hide
    // step; a close then would only drop what was received.
    if (worker_ && btnCancel->isEnabled()) btnCancelClick();
}

void TfrmCom::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmCom::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && !closing_) FormHide();
}

void TfrmCom::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmCom::FormShow() {
    prbCom->setValue(0);
    lblTime->setText(QStringLiteral("0"));
    Busy = true;
    lblRecCount->setText(QStringLiteral("0"));
    btnCancel->setEnabled(true);
    tmCom->start();
    SetTransferWindowBusy(true);
}

// The failed flag belongs to the run, not to the window's activation: an
// activation after a failed run must not turn it into success.
void TfrmCom::FormActivate() {
    if (isVisible()) tmCom->start();
}

void TfrmCom::FormDestroy() {
    closing_ = true;
    SetTransferWindowBusy(false);
    tmCom->stop();
    tmrTransform->stop();
    // The worker reads the main window's flag: it must end before the
    // windows go.
    if (worker_) {
        worker_->Cancel();
        worker_->wait();
    }
}

void TfrmCom::tmComTimer() {
    lblTime->setText(QString::asprintf("%i", lblTime->text().toInt() + 1));
}

// The hide step merges and rebuilds: never inside a job that is still
// running (a long list fill lets the timer fire); the next tick comes after.
void TfrmCom::tmrTransformTimer() {
    if (!Busy && isVisible() && !platform::JobRunning()) hide();
}

// ---------------------------------------------------------------- hide step

void TfrmCom::FormHide() {
    tmCom->stop();
    // What arrived is unpacked and the tree rebuilt with the main window
    // repainting; it starts no command until that has ended.
    const platform::BusyWindow busy(frmMain);
    platform::BusyWindow::TakeEvents();
    switch (Mode) {
        case kSendCards:
            if (Success)
                platform::MessageBox(QStringLiteral("名片发送成功！"), QStringLiteral("确认"),
                                     platform::MB_OK);
            break;
        case kReceiveDatabase:
            afterDatabaseReceived();
            break;
        case kFetchRecordings:
            afterRecordingFetch();
            break;
        default:
            if (worker_ || !receiveJob_.Active()) break;
            // A fetch without its port still stores the records that came;
            // a receive cancelled or without a port has nothing to store.
            if (frmMain->CurrentDbFile == receivedPath()) {
                fetchRequested_ = -1;
                unpackAndRebuild();
            } else {
                endReceiveJob(false);
            }
            break;
    }
    showCounts(false);
    SetTransferWindowBusy(false);
    // Held by the busy main window until this hide step has ended.
    if (std::exchange(closeMainAfterRun_, false)) frmMain->close();
}

void TfrmCom::afterDatabaseReceived() {
    frmMain->DeleteCacheFiles();
    if (frmMain->CardMode) {
        // A failed or cancelled receive keeps the user's cards as they are.
        if (!Failed)
            UnpackReceived();
        else
            endReceiveJob(false);
        rebuildTree();
        return;
    }
    if (Failed || !QFileInfo::exists(receivedPath())) {
        endReceiveJob(false);
        return;
    }
    frmMain->CloseDatabase();
    frmMain->CurrentDbFile = receivedPath();
    frmMain->OpenDatabase();
    if (!DBApp->HasRecordings()) {
        // A failed storing has said so, and is never followed by success.
        if (unpackAndRebuild())
            platform::MessageBox(QStringLiteral("通话录已导入"), QStringLiteral("确认"),
                                 platform::MB_OKCANCEL | platform::MB_ICONWARNING);
        return;
    }
    // The box says the calls are in: they are, before it asks.
    if (!storeReceivedCalls()) return;
    const int answer = platform::MessageBox(QStringLiteral("通话录已导入，是否继续导入录音文件"),
                                            QStringLiteral("确认"),
                                            platform::MB_OKCANCEL | platform::MB_ICONWARNING);
    // The picker goes on with the fetch, or without recordings.
    if (answer == platform::IDOK && ExportRec)
        ExportRec->show();
    else
        unpackAndRebuild();
}

void TfrmCom::afterRecordingFetch() {
    // Only this receive's own fetch says what arrived.
    if (fetchRequested_ >= 0) fetched_ = ReadListLines(exportListPath());
    reportMissingRecordings();
    unpackAndRebuild();
}

// The received calls go into the user's database, without their recordings
// (those follow once fetched, or never); the received database is the
// current one again for the picker. A failure is told, keeps the received
// file and ends the receive as a failed unpack does.
bool TfrmCom::storeReceivedCalls() {
    const QString received = receivedPath();
    frmMain->CloseDatabase();
    reopenUserDatabase();
    const bool opened = DBApp && DBApp->IsOpen();
    if (opened && StoreReceivedCalls(*DBApp, received)) {
        frmMain->CloseDatabase();
        frmMain->CurrentDbFile = received;
        frmMain->OpenDatabase();
        return true;
    }
    showKeptMessage(opened ? QStringLiteral("拷贝通话记录出错") : QStringLiteral("解包出错"),
                    received);
    endReceiveJob(true);
    Busy = false;
    rebuildTree();
    return false;
}

bool TfrmCom::unpackAndRebuild() {
    const bool stored = UnpackReceived();
    rebuildTree();
    return stored;
}

// Recordings that were ticked but did not arrive (skipped by the telephone,
// refused here, or cut off) are counted, so the user can fetch them again.
void TfrmCom::reportMissingRecordings() {
    const int requested = fetchRequested_;
    fetchRequested_ = -1;
    if (requested <= 0) return;
    const int arrived = fetched_ ? int(fetched_->size()) : 0;
    if (arrived >= requested) return;
    platform::MessageBox(transfertext::MissingRecordingsText(requested - arrived),
                         QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

// The view shown stays as the user left it: the current record stays
// current, where it showed, as long as it is still listed.
void TfrmCom::rebuildTree() {
    if (frmMain->CardMode)
        frmMain->ReloadCardTreeInPlace();
    else if (frmMain->ViewName == shell::kRecordView)
        frmMain->ReloadRecordTreeInPlace();
    else
        frmMain->ShowRecordView();
}

// ---------------------------------------------------------------- unpacking

bool TfrmCom::UnpackReceived() {
    setWindowTitle(QStringLiteral("数据解包"));
    lblCom->setText(QStringLiteral("正在解包智能电话数据 ...."));
    lblTime->setText(QStringLiteral("0"));
    btnCancel->setEnabled(false);
    bool stored = false;
    try {
        // The reconcile runs on the received database only, never on the
        // user's own.
        bool reconciled = true;
        if (!frmMain->CardMode && QFileInfo::exists(receivedPath())) {
            if (frmMain->CurrentDbFile != receivedPath()) {
                frmMain->CurrentDbFile = receivedPath();
                frmMain->OpenDatabase();
            }
            reconciled = frmMain->ReconcileReceivedRecordings(fetched_);
        }
        if (reconciled)
            stored = CopyReceivedTables();
        else
            showKeptMessage(QStringLiteral("解包出错"), receivedPath());
    } catch (...) {
        platform::MessageBox(QStringLiteral("数据解包出现错误！"), QStringLiteral("错误"),
                             platform::MB_OK | platform::MB_ICONERROR);
    }
    if (!DBApp || frmMain->CurrentDbFile != frmMain->UserDbFile) reopenUserDatabase();
    endReceiveJob(!stored && QFileInfo::exists(receivedPath()));
    Busy = false;
    return stored;
}

void TfrmCom::reopenUserDatabase() {
    frmMain->CurrentDbFile = frmMain->UserDbFile;
    frmMain->OpenDatabase();
    if (ParamL) ParamL->WorkDir = frmMain->UserDir;
}

bool TfrmCom::CopyReceivedTables() {
    const QString received = receivedPath();
    if (!QFileInfo::exists(received)) return true;
    prbCom->setMaximum(8);
    prbCom->setValue(0);
    frmMain->CloseDatabase();
    reopenUserDatabase();
    if (!DBApp || !DBApp->IsOpen()) {
        showKeptMessage(QStringLiteral("解包出错"), received);
        return false;
    }
    // The received file goes with the receive's entry, once its data is in.
    return copyTables(received);
}

// The user's cards are replaced with their initials in one transaction, so
// that a received database that cannot be read leaves them as they were.
// Voice messages and calls are merged together, so that receiving the same
// records again adds nothing. A failure is told and keeps the received file.
bool TfrmCom::copyTables(const QString& received) {
    StepProgress();
    QString failure;
    if (frmMain->CardMode) {
        if (!StoreReceivedCards(*DBApp, received, cardpack::CardTables()))
            failure = QStringLiteral("拷贝数据出错");
    } else {
        switch (MergeReceivedRecords(*DBApp, received)) {
            case ReceivedMerge::Stored:
                break;
            case ReceivedMerge::LeaveWordsFailed:
                failure = QStringLiteral("拷贝数据出错");
                break;
            case ReceivedMerge::CallsFailed:
                failure = QStringLiteral("拷贝通话记录出错");
                break;
        }
    }
    StepProgress();
    if (failure.isEmpty()) return true;
    showKeptMessage(failure, received);
    return false;
}

// ---------------------------------------------------------------- packing

// The packing holds the main window like every long job: input on it is
// taken, and a close request waits, here until the send has ended.
void TfrmCom::packWhileMainWindowBusy() {
    const platform::BusyWindow busy(frmMain);
    PackCards();
    if (!isVisible()) return;  // a failed packing ended the run: the close goes now
    // What is still queued comes first, so that no close slips past.
    platform::BusyWindow::TakeEvents();
    closeMainAfterRun_ = platform::BusyWindow::TakeHeldClose(frmMain);
}

void TfrmCom::PackCards() {
    lblTime->setText(QStringLiteral("0"));
    prbCom->setMaximum(4);
    prbCom->setValue(0);
    btnCancel->setEnabled(false);
    const QString templatePath = frmMain->ProgramDir + QLatin1String(platform::kTemplateDbName);
    const QString lastTable = cardpack::CardTables().constLast();
    frmMain->CloseDatabase();
    try {
        cardpack::PackCards(templatePath, frmMain->CurrentDbFile, frmMain->UserDir,
                            [this, &lastTable](const QString& table) {
                                StepProgress();
                                if (table == lastTable) lblCom->setText(transfertext::kFraming);
                            });
    } catch (AppException&) {
        frmMain->OpenDatabase();
        platform::MessageBox(QStringLiteral("打包数据出错！"), QStringLiteral("错误"),
                             platform::MB_OK | platform::MB_ICONERROR);
        Busy = false;
        hide();
        return;
    }
    frmMain->OpenDatabase();
    btnCancel->setEnabled(true);
}

void TfrmCom::FrameFile(const QString& source, uint8_t kind, const QString& folder) {
    lblCom->setText(transfertext::kFraming);
    const QString target = cardpack::PackageFilePath(folder);
    if (frame::WriteFramedFile(source, kind, target) < 0)
        throw AppException(2, QStringLiteral("打包数据出错！"));
}
