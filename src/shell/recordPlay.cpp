/*
 * A non-modal, always-on-top player for the recording the main window selects; a recording is a
 * list of segment files, each with a note. Showing it disables the main tree and list, takes that
 * recording and opens its first segment. Speex segments are first converted to WAV in a temporary
 * folder below the record folder by a background SpeexConversion whose queued signals carry a job
 * number, so a stopped job's results are ignored. A 10 ms timer moves the track bar and, at a
 * segment's end, goes on by the play mode. Hiding re-enables the main window, stops conversion and
 * device and deletes the temporary folder.
 */
#include "shell/recordPlay.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "core/RecordingPaths.h"
#include "platform/AudioDevice.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/FolderBelow.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SpeexToWav.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/WavFile.h"
#include "shell/RecordingSaveAs.h"
#include "shell/SpeexConversion.h"
#include "shell/UnitMain.h"

TRecordPlayer* RecordPlayer = nullptr;

namespace {

// One mebibyte in bytes, passed to RoomFor together with the needed size.
constexpr qint64 kMiB = 1048576;

QString twoDigits(qint64 value) {
    // Values 0 to 9 get a leading zero. Larger ones print in full, so 100 days show as "100".
    return value <= 9 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

QLabel* newLabel(QWidget* owner, const char* name, const QString& text) {
    auto* label = new QLabel(text, owner);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Reports a left press and release anywhere on the track bar: a click on the
// groove stops and seeks as a drag of the handle does.
class TrackBarPresses : public QObject {
public:
    // The filter is parented to owner, the slider, so it goes when the slider goes.
    TrackBarPresses(QObject* owner, std::function<void()> pressed, std::function<void()> released)
        : QObject(owner), pressed_(std::move(pressed)), released_(std::move(released)) {}

protected:
    // The slider has taken its new position by the release: a groove click
    // moves it on the press, a drag while the handle moves.
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            type == QEvent::MouseButtonPress ? pressed_() : released_();
        // Always false, so the slider still handles every press and release itself. Only the left
        // button calls a handler.
        return false;
    }

private:
    std::function<void()> pressed_;
    std::function<void()> released_;
};

QPushButton* newButton(QWidget* owner, const char* name, const QString& text) {
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

bool TSpeex::SpeexToWav(const QString& source, const QString& target,
                        const platform::SpeexProgress& progress) {
    return platform::SpeexToWav(source, target, progress);
}

// Example: 90061001 ms gives 1 day, remainder 3661001 gives 1 hour, remainder 61001 gives 1
// minute, remainder 1001 gives 1 second: "01:01:01:01". The remaining milliseconds are dropped. A
// negative time shows as "0", not in the padded form.
QString FormatPlayTime(qint64 ms) {
    if (ms < 0) return QStringLiteral("0");
    const qint64 days = ms / 86400000;
    ms %= 86400000;
    const qint64 hours = ms / 3600000;
    ms %= 3600000;
    const qint64 minutes = ms / 60000;
    ms %= 60000;
    return twoDigits(days) + QLatin1Char(':') + twoDigits(hours) + QLatin1Char(':') +
           twoDigits(minutes) + QLatin1Char(':') + twoDigits(ms / 1000);
}

TRecordPlayer::TRecordPlayer(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                         Qt::WindowTitleHint),
      device_(platform::makeAudioDevice()) {
    setObjectName(QStringLiteral("RecordPlayer"));
    setWindowTitle(QStringLiteral("播放器"));
    setModal(false);
    // Its previous and next buttons run the ask-to-save step and read the
    // list: not while a job rebuilds it.
    platform::BusyWindow::HoldDuringJobs(this);
    buildControls();
    connectControls();
    // Its size is set before the first show, so that the first opening does
    // not depend on a window's default size; a size the user gives it stays.
    ensurePolished();
    resize(sizeHint());
}

// The conversion is stopped and waited for first, then the timer, so nothing touches the device
// after it closes.
TRecordPlayer::~TRecordPlayer() {
    stopConversion();
    tmrRecordPlayer->stop();
    device_->close();
}

// ---------------------------------------------------------------- controls

void TRecordPlayer::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlPlay = new QWidget(this);
    pnlPlay->setObjectName(QStringLiteral("pnlPlay"));
    outer->addWidget(pnlPlay);
    auto* column = new QVBoxLayout(pnlPlay);
    column->addWidget(buildLabels());
    trckbrRecordPlayer = new QSlider(Qt::Horizontal, pnlPlay);
    trckbrRecordPlayer->setObjectName(QStringLiteral("trckbrRecordPlayer"));
    trckbrRecordPlayer->setAccessibleName(QStringLiteral("trckbrRecordPlayer"));
    trckbrRecordPlayer->setTickPosition(QSlider::NoTicks);
    trckbrRecordPlayer->setSingleStep(0);
    // The range stays 0..0 until OpenWave sets the maximum to the length. The tick's end test
    // needs a maximum above zero, so an unopened file never counts as ended.
    trckbrRecordPlayer->setRange(0, 0);
    trckbrRecordPlayer->setCursor(Qt::PointingHandCursor);
    column->addWidget(trckbrRecordPlayer);
    conversionProgress = new QProgressBar(pnlPlay);
    conversionProgress->setObjectName(QStringLiteral("conversionProgress"));
    conversionProgress->setAccessibleName(QStringLiteral("conversionProgress"));
    conversionProgress->setRange(0, 100);
    conversionProgress->hide();
    column->addWidget(conversionProgress);
    column->addWidget(buildButtons());
    tmrRecordPlayer = new QTimer(this);
    tmrRecordPlayer->setObjectName(QStringLiteral("tmrRecordPlayer"));
    // FormShow starts the timer and FormHide stops it, so it ticks only while the player shows.
    tmrRecordPlayer->setInterval(10);
}

QWidget* TRecordPlayer::buildLabels() {
    auto* box = new QWidget(pnlPlay);
    auto* grid = new QGridLayout(box);
    struct Pair {
        // The pair holds references to the member pointers, so the loop below fills the members
        // themselves.
        QLabel*& caption;
        const char* captionName;
        const char* text;
        QLabel*& value;
        const char* valueName;
    };
    const Pair pairs[] = {
        {lblName, "lblName", "姓名：", lblRecordName, "lblRecordName"},
        {rfnlbl, "rfnlbl", "文件名：", lblRecordFileName, "lblRecordFileName"},
        {lblTime, "lblTime", "时间：", lblRecordTime, "lblRecordTime"},
        {lblTimeLast, "lblTimeLast", "时    长：", lblRecordTimeLast, "lblRecordTimeLast"},
        {lblNote, "lblNote", "备注：", lblNoteText, "lblNoteText"},
    };
    int row = 0;
    for (const Pair& p : pairs) {
        p.caption = newLabel(box, p.captionName, QString::fromUtf8(p.text));
        p.value = newLabel(box, p.valueName, QString());
        grid->addWidget(p.caption, row, 0);
        grid->addWidget(p.value, row++, 1);
    }
    lblRecNum = newLabel(box, "lblRecNum", QStringLiteral("第1段"));
    // Spans both columns below the five caption and value pairs.
    grid->addWidget(lblRecNum, row, 0, 1, 2);
    return box;
}

QWidget* TRecordPlayer::buildButtons() {
    auto* box = new QWidget(pnlPlay);
    auto* row = new QHBoxLayout(box);
    recordUpbtn = newButton(box, "recordUpbtn", QStringLiteral("上一条"));
    recordPlaybtn = newButton(box, "recordPlaybtn", QStringLiteral("播放"));
    recordDownbtn = newButton(box, "recordDownbtn", QStringLiteral("下一条"));
    recordStopbtn = newButton(box, "recordStopbtn", QStringLiteral("停止"));
    recordDeletebtn = newButton(box, "recordDeletebtn", QStringLiteral("删除"));
    recordSaveAsbtn = newButton(box, "recordSaveAsbtn", QStringLiteral("另存为"));
    for (QPushButton* b : {recordUpbtn, recordPlaybtn, recordDownbtn, recordStopbtn,
                           recordDeletebtn, recordSaveAsbtn}) {
        // Dialog push buttons are auto-default, so Enter would press one; these stay out of that.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    recordPlaygrp = new QGroupBox(QStringLiteral("播放模式"), box);
    recordPlaygrp->setObjectName(QStringLiteral("recordPlaygrp"));
    // One above the other, so that each keeps its whole caption.
    auto* modes = new QVBoxLayout(recordPlaygrp);
    recordPlayAllrb = new QRadioButton(QStringLiteral("全部"), recordPlaygrp);
    recordPlayAllrb->setObjectName(QStringLiteral("recordPlayAllrb"));
    recordPlaySingalrb = new QRadioButton(QStringLiteral("单条"), recordPlaygrp);
    recordPlaySingalrb->setObjectName(QStringLiteral("recordPlaySingalrb"));
    // Single is the starting mode. The repeat box is independent of the two radios and works with
    // either.
    recordPlaySingalrb->setChecked(true);
    recordPlayRepeatchk = new QCheckBox(QStringLiteral("重复"), recordPlaygrp);
    recordPlayRepeatchk->setObjectName(QStringLiteral("recordPlayRepeatchk"));
    for (QWidget* w :
         {static_cast<QWidget*>(recordPlayAllrb), static_cast<QWidget*>(recordPlaySingalrb),
          static_cast<QWidget*>(recordPlayRepeatchk)})
        modes->addWidget(w);
    row->addWidget(recordPlaygrp);
    return box;
}

void TRecordPlayer::connectControls() {
    const std::pair<QPushButton*, void (TRecordPlayer::*)()> buttons[] = {
        {recordUpbtn, &TRecordPlayer::recordUpbtnClick},
        {recordPlaybtn, &TRecordPlayer::recordPlaybtnClick},
        {recordDownbtn, &TRecordPlayer::recordDownbtnClick},
        {recordStopbtn, &TRecordPlayer::recordStopbtnClick},
        {recordDeletebtn, &TRecordPlayer::recordDeletebtnClick},
        {recordSaveAsbtn, &TRecordPlayer::recordSaveAsbtnClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    connect(tmrRecordPlayer, &QTimer::timeout, this, &TRecordPlayer::tmrRecordPlayerTimer);
    connect(trckbrRecordPlayer, &QSlider::valueChanged, this,
            &TRecordPlayer::trckbrRecordPlayerChange);
    // The lambdas capture this. The filter belongs to the slider, a child of the player, so the
    // filter never outlives the player.
    trckbrRecordPlayer->installEventFilter(new TrackBarPresses(
        trckbrRecordPlayer, [this] { trckbrRecordPlayerPressed(); },
        [this] { trckbrRecordPlayerReleased(); }));
}

// ---------------------------------------------------------------- window events

void TRecordPlayer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred over the main window on every show, after the base class has shown it with its size.
    if (frmMain) move(frmMain->geometry().center() - rect().center());
    FormShow();
}

void TRecordPlayer::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TRecordPlayer::closeEvent(QCloseEvent* event) {
    // The device closes before the base class closes the window. The hide that follows runs
    // FormHide.
    recordPlayerClose();
    QDialog::closeEvent(event);
}

// Resets the per-showing state, including the told-once flag and the pending hide, and locks the
// main tree and list. It then takes the recording the main window selects, opens it and starts
// playing it.
void TRecordPlayer::FormShow() {
    tmrRecordPlayer->start();
    recordFolder_ = frmMain->UserDir + QLatin1String(platform::kRecordFolderName);
    savedPosition_ = 0;
    hideRequest_ = false;
    soundMissingTold_ = false;
    frmMain->tvTree->setEnabled(false);
    frmMain->sgList->setEnabled(false);
    trckbrRecordPlayer->setValue(0);
    tempFolder_ =
        recordFolder_ + QLatin1Char('/') + QLatin1String(kConvertedFolderName) + QLatin1Char('/');
    // Converted copies go below a user's folder only: with none, a relative
    // "record/tmp" would land wherever the program was started. The folder is
    // made below the record folder without following a link.
    if (!frmMain->UserDir.isEmpty()) {
        const int made = platform::OpenFolderBelow(
            recordFolder_, QLatin1String(kConvertedFolderName), platform::MissingFolders::Make);
        // Only the folder's existence is needed, so the descriptor is closed at once. A negative
        // result is left alone here.
        if (made >= 0) ::close(made);
    }
    frmMain->SelectCurrentRecording();
    takeMainRecording();
    openCurrentThen([this] { startUnlessPlaying(); });
}

void TRecordPlayer::FormHide() {
    if (frmMain) {
        frmMain->tvTree->setEnabled(true);
        frmMain->sgList->setEnabled(true);
    }
    tmrRecordPlayer->stop();
    // The conversion and the device let go of the converted files before
    // their folder goes.
    stopConversion();
    CloseDevice();
    // The folder is deleted only when FormShow has built its path.
    if (frmMain && !tempFolder_.isEmpty()) frmMain->DeleteFolderTree(tempFolder_);
    hideRequest_ = false;
}

void TRecordPlayer::recordPlayerClose() {
    CloseDevice();
}

void TRecordPlayer::recordPlaybtnClick() {
    // A pause stores the device position through Pause, so the next Play resumes from it.
    if (playing_) {
        recordPlaybtn->setText(QStringLiteral("播放"));
        Pause();
        playing_ = false;
    } else {
        startPlaying();
    }
}

void TRecordPlayer::recordStopbtnClick() {
    Stop();
    // SeekTo also sets savedPosition_ to 0, so the next Play starts at the beginning.
    SeekTo(0);
    setPlaying(false);
    trckbrRecordPlayer->setValue(0);
}

void TRecordPlayer::recordUpbtnClick() {
    const int from = selectedTopRow();
    // A false result means the ask-to-save box stopped the step.
    if (!frmMain->SelectPreviousRecording()) {
        stayOnShown();
        return;
    }
    // The list did not move: its first recording is shown already.
    if (selectedTopRow() == from) {
        Stop();
        SeekTo(0);
        setPlaying(false);
        trckbrRecordPlayer->setValue(0);
        showMessage(QStringLiteral("已经到了最顶端！ "), QStringLiteral("提醒"),
                    platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    frmMain->SelectCurrentRecording();
    takeMainRecording();
    CloseDevice();
    openCurrentThen([this] { startUnlessPlaying(); });
}

void TRecordPlayer::recordDownbtnClick() {
    PlayNextRow();
}

void TRecordPlayer::recordDeletebtnClick() {
    CloseDevice();
    // The device closes first, so the file it held can be deleted.
    frmMain->DeleteRecordingAndReload(shownId_);
    // The list shows the recording kept, or the row in the place of the one
    // that went: the player opens what the list shows.
    if (frmMain->SelectCurrentRecording() == 0) {
        takeMainRecording();
        OpenCurrent();
    } else if (frmMain->sgList->grid()->rowCount() > 2) {
        PlayNextRow();
    } else {
        // The tick hides the player, outside this click handler.
        hideRequest_ = true;
    }
}

void TRecordPlayer::recordSaveAsbtnClick() {
    const QString full = CurrentFullPath();
    // For a Speex segment, the converted WAV copy is saved. The suggested name is the segment's
    // base name with .wav.
    const QString source = IsSpeex() ? ConvertedPath() : full;
    const QString suggested = QFileInfo(currentFile_).completeBaseName() + QStringLiteral(".wav");
    tmrRecordPlayer->stop();
    const QString target = shell::askRecordingTarget(this, suggested);
    if (!target.isEmpty()) shell::saveRecordingCopy(source, target, false);
    // The timer is stopped during the dialog and restarted only if the player still shows.
    if (isVisible()) tmrRecordPlayer->start();
}

void TRecordPlayer::trckbrRecordPlayerChange() {
    lblRecordTime->setText(FormatPlayTime(trckbrRecordPlayer->value()));
}

void TRecordPlayer::trckbrRecordPlayerPressed() {
    recordPlaybtn->setText(QStringLiteral("播放"));
    Stop();
    playing_ = false;
}

// A release always plays from the slider value, even when playback was paused before the press.
void TRecordPlayer::trckbrRecordPlayerReleased() {
    savedPosition_ = trckbrRecordPlayer->value();
    recordPlaybtn->setText(QStringLiteral("暂停"));
    SeekTo(savedPosition_);
    Play();
    playing_ = true;
}

// ---------------------------------------------------------------- the tick

void TRecordPlayer::tmrRecordPlayerTimer() {
    // A message box shown from inside a tick lets the timer fire again.
    if (ticking_) return;
    // The flag stays set until the tick ends, so a tick started while a box from this one is open
    // returns at once.
    ticking_ = true;
    if (playing_) {
        trckbrRecordPlayer->setValue(GetPosition());
        lblRecordTime->setText(FormatPlayTime(trckbrRecordPlayer->value()));
    }
    if (hideRequest_) {
        // Hiding runs FormHide, which clears hideRequest_ again.
        hide();
        ticking_ = false;
        return;
    }
    // segmentNumber_ is the count of segments taken, which is the 1-based number of the one shown.
    lblRecNum->setText(QStringLiteral("第 ") + QString::number(segmentNumber_) +
                       QStringLiteral(" 段"));
    // Only a playing recording can reach its end.
    if (playing_ && device_->isOpen() && trckbrRecordPlayer->maximum() > 0 &&
        trckbrRecordPlayer->value() >= trckbrRecordPlayer->maximum())
        endOfFile();
    ticking_ = false;
}

void TRecordPlayer::endOfFile() {
    // The next segment of the same recording opens and plays from 0. While it converts, the lambda
    // waits in afterOpen_.
    if (TakeNextSegment()) {
        CloseDevice();
        const int opened = openCurrentThen([this] {
            savedPosition_ = 0;
            Play();
            setPlaying(true);
        });
        // Any result other than 0 (a failure or a conversion still running) leaves the bar at the
        // start.
        if (opened != 0) trckbrRecordPlayer->setValue(0);
        return;
    }
    endOfFileByMode();
}

void TRecordPlayer::endOfFileByMode() {
    const bool repeat = recordPlayRepeatchk->isChecked();
    const bool all = recordPlayAllrb->isChecked();
    // PlayNextRow runs only in all mode, when repeating or when the current recording is not the
    // last one. Example: all mode without repeat on the last recording stops at the start.
    const bool moved = all && (repeat || !frmMain->IsLastRecording()) && PlayNextRow();
    if (moved) {
        // A recording still converting starts once it is converted.
        if (!IsConverting()) {
            Play();
            setPlaying(true);
        }
        return;
    }
    savedPosition_ = 0;
    if (all) {  // the end of the list, or a move refused: ready at the start
        trckbrRecordPlayer->setValue(0);
        lblRecordTime->setText(QStringLiteral("0"));
        setPlaying(false);
        return;
    }
    if (!repeat) {
        CloseDevice();
        trckbrRecordPlayer->setValue(0);
        lblRecordTime->setText(QStringLiteral("0"));
    }
    // Single mode opens the same recording from its first segment again. With repeat it plays;
    // without repeat it waits at 0.
    takeMainRecording();
    const int opened = openCurrentThen([this, repeat] {
        if (repeat) Play();
        setPlaying(repeat);
    });
    if (opened != 0) trckbrRecordPlayer->setValue(0);
}

// ---------------------------------------------------------------- rows and files

bool TRecordPlayer::PlayNextRow() {
    // False means the ask-to-save box stopped the move. The player keeps its recording.
    if (!frmMain->SelectNextRecording()) {
        stayOnShown();
        return false;
    }
    if (frmMain->SelectCurrentRecording() == -1) {
        // Nothing to play: the tick hides the player. True is returned so that endOfFileByMode
        // does not also reset it.
        hideRequest_ = true;
        return true;
    }
    takeMainRecording();
    CloseDevice();
    openCurrentThen([this] { startUnlessPlaying(); });
    return true;
}

// A step the ask-to-save box stopped: the player stays on its recording, and
// the list shows it again once the answer dropped the edit; the note shown is
// what is stored or still typed.
void TRecordPlayer::stayOnShown() {
    // The shown recording is selected again only when Save is off, that is, when nothing is
    // pending. The notes are refreshed only when the main window's recording has the same
    // segments.
    if (!frmMain->tlbEditSave->isEnabled()) frmMain->ShowRecordingRow(shownId_);
    if (frmMain->SelectCurrentRecording() == 0 && frmMain->Recording.segments == segments_) {
        notes_ = frmMain->Recording.notes;
        lblNoteText->setText(notes_.value(segmentNumber_ - 1, QStringLiteral(" ")));
    }
}

int TRecordPlayer::SetRecordingFile(const QStringList& segments, const QStringList& notes) {
    // -1 leaves the previous segments in place. takeMainRecording then keeps the old shownId_.
    if (segments.isEmpty() || segments.first().isEmpty()) return -1;
    segments_ = segments;
    notes_ = notes;
    segmentNumber_ = 0;
    // Takes the first segment, so segmentNumber_ becomes 1.
    TakeNextSegment();
    return 0;
}

bool TRecordPlayer::TakeNextSegment() {
    // Example: with 3 segments, after the third one segmentNumber_ is 3 and the next call returns
    // false.
    if (segmentNumber_ >= segments_.size()) return false;
    const QString& path = segments_[segmentNumber_++];
    const QString relative = RelativeRecordingPath(path);
    // The relative form is used when RelativeRecordingPath gives one, and the stored path
    // otherwise.
    currentFile_ = relative.isEmpty() ? path : relative;
    const QString suffix = QFileInfo(currentFile_).suffix();
    // "a.spx" gives ".spx". A name without a suffix gives an empty extension.
    currentExtension_ = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    return true;
}

QString TRecordPlayer::CurrentFullPath() const {
    return LocalRecordingPath(recordFolder_, currentFile_);
}

QString TRecordPlayer::ConvertedPath() const {
    return tempFolder_ + ConvertedRecordingName(currentFile_);
}

bool TRecordPlayer::IsSpeex() const {
    // Only these two spellings count, so ".Spx" is played as a wave file.
    return currentExtension_ == QLatin1String(".spx") || currentExtension_ == QLatin1String(".SPX");
}

// Returns 0 when opened (even if no sound output opened), -1 for a missing file, -2 for an empty
// one, -3 when the disk lacks room, and kConverting while a conversion runs. The labels are set
// first, so a failure still shows the name.
int TRecordPlayer::OpenCurrent() {
    // Another recording chosen: the one converting for the last is not wanted.
    stopConversion();
    lblRecordName->setText(frmMain->Recording.name);
    lblRecordFileName->setText(currentFile_);
    // A segment without a note shows a single space.
    lblNoteText->setText(notes_.value(segmentNumber_ - 1, QStringLiteral(" ")));
    lblRecordTime->setText(QStringLiteral("00:00:00:00"));
    lblRecordTimeLast->setText(QStringLiteral("00:00:00:00"));
    QString full = CurrentFullPath();
    const QFileInfo file(full);
    if (full.isEmpty() || !file.isFile())
        return warn(-1, QStringLiteral("录音文件不存在 ！ "), QStringLiteral(" 警告 "),
                    platform::MB_ICONWARNING);
    if (file.size() == 0)
        return warn(-2, QStringLiteral(" 文件不完整 ！ "), QStringLiteral(" 警告 "),
                    platform::MB_ICONWARNING);
    EnableButtons(true);
    if (IsSpeex()) {
        const int converted = convertCurrent(full);
        if (converted != 0) return converted;
        full = ConvertedPath();
    }
    OpenWave(full);
    return 0;
}

int TRecordPlayer::openCurrentThen(std::function<void()> then) {
    const int result = OpenCurrent();
    if (result == 0) then();
    // Any other result drops then. Nothing follows a failed open.
    if (result == kConverting) afterOpen_ = std::move(then);
    return result;
}

void TRecordPlayer::startUnlessPlaying() {
    if (!playing_) startPlaying();
}

// A copy converted earlier while the player shows is used again. A new one
// is made off the window thread; the buttons wait for it.
int TRecordPlayer::convertCurrent(const QString& source) {
    const QString wav = ConvertedPath();
    if (QFileInfo::exists(wav)) return 0;
    // Asks for ten times the source size. Example: a 2 MiB Speex file needs room for 20 MiB.
    if (!HasDiskSpace(source, tempFolder_))
        return warn(-3, QStringLiteral(" 磁盘空间不足，请释放磁盘空间 ！ "),
                    QStringLiteral(" 提醒"), platform::MB_ICONINFORMATION);
    EnableButtons(false);
    // Each conversion gets a new job number. The queued signals are checked against it, so a
    // signal from a replaced job changes nothing.
    conversion_ = std::make_unique<SpeexConversion>(++conversionJob_, source, wav);
    connect(conversion_.get(), &SpeexConversion::progressed, this,
            &TRecordPlayer::conversionProgressed, Qt::QueuedConnection);
    connect(conversion_.get(), &SpeexConversion::converted, this, &TRecordPlayer::conversionEnded,
            Qt::QueuedConnection);
    conversionProgress->setValue(0);
    conversionProgress->show();
    conversion_->start();
    return kConverting;
}

void TRecordPlayer::conversionProgressed(int job, int percent) {
    if (conversion_ && job == conversion_->job()) conversionProgress->setValue(percent);
}

void TRecordPlayer::conversionEnded(int job, bool ok) {
    if (!conversion_ || job != conversion_->job()) return;
    const QString wav = conversion_->target();
    // then is taken before stopConversion clears afterOpen_.
    std::function<void()> then = std::exchange(afterOpen_, {});
    stopConversion();
    if (!ok) {
        warn(-4, QStringLiteral(" 录音文件转换失败 ！ "), QStringLiteral(" 警告 "),
             platform::MB_ICONWARNING);
        // The buttons stay disabled after warn. Only a later successful open enables them.
        return;
    }
    EnableButtons(true);
    OpenWave(wav);
    if (then) then();
}

void TRecordPlayer::stopConversion() {
    afterOpen_ = {};
    conversionProgress->hide();
    if (!conversion_) return;
    conversion_->stopAndWait();
    conversion_.reset();
}

// Disables the play, stop, delete and save-as buttons before the box and returns result unchanged.
int TRecordPlayer::warn(int result, const QString& text, const QString& caption, unsigned icon) {
    EnableButtons(false);
    showMessage(text, caption, platform::MB_OK | icon);
    return result;
}

// The tick waits while a box shows, so no second box opens behind it.
int TRecordPlayer::showMessage(const QString& text, const QString& caption, unsigned flags) {
    const bool ticking = tmrRecordPlayer->isActive();
    tmrRecordPlayer->stop();
    const int answer = platform::MessageBox(text, caption, flags);
    // Restarts only a timer that was running, and only while the player still shows.
    if (ticking && isVisible()) tmrRecordPlayer->start();
    return answer;
}

bool TRecordPlayer::HasDiskSpace(const QString& file, const QString& folder) const {
    // Unknown: let the conversion report a real failure.
    return platform::RoomFor(folder, QFileInfo(file).size() * 10, kMiB) != platform::Room::Short;
}

void TRecordPlayer::EnableButtons(bool enabled) {
    // The previous and next buttons stay enabled, so the user can leave a file that cannot be
    // opened.
    for (QPushButton* b : {recordPlaybtn, recordStopbtn, recordDeletebtn, recordSaveAsbtn})
        b->setEnabled(enabled);
}

void TRecordPlayer::takeMainRecording() {
    // shownId_ changes only when the segments were accepted.
    if (SetRecordingFile(frmMain->Recording.segments, frmMain->Recording.notes) == 0)
        shownId_ = frmMain->Recording.id;
}

int TRecordPlayer::selectedTopRow() const {
    return frmMain->sgList->grid()->selection().top;
}

// ---------------------------------------------------------------- the device

int TRecordPlayer::OpenWave(const QString& path) {
    if (device_->isOpen()) CloseDevice();
    // The length is the file's own: shown also where no sound output opens.
    platform::WavFormat format;
    // The length comes from the file header first, so it shows even when the device cannot open
    // the file.
    if (platform::ReadWavFormat(path, format))
        lblRecordTimeLast->setText(FormatPlayTime(format.durationMs()));
    // Returns 1 when the device opened and 0 otherwise. The slider maximum stays unchanged on 0.
    if (!device_->open(path)) return 0;
    const int length = GetLength();
    lblRecordTimeLast->setText(FormatPlayTime(length));
    // qMax keeps a negative length from the device out of the slider range.
    trckbrRecordPlayer->setMaximum(qMax(0, length));
    trckbrRecordPlayer->setValue(0);
    return 1;
}

void TRecordPlayer::CloseDevice() {
    // The position and the button caption are reset even when no device is open.
    savedPosition_ = 0;
    setPlaying(false);
    if (!device_->isOpen()) return;
    device_->stop();
    device_->close();
}

bool TRecordPlayer::Play() {
    // Seeking to savedPosition_ first lets one Play serve several cases: resuming after Pause,
    // starting at 0 after CloseDevice, and playing from a dragged position after SeekTo.
    device_->seek(savedPosition_);
    return device_->play();
}

void TRecordPlayer::Stop() {
    device_->stop();
}

void TRecordPlayer::Pause() {
    device_->pause();
    savedPosition_ = GetPosition();
}

void TRecordPlayer::SeekTo(int ms) {
    device_->seek(ms);
    savedPosition_ = ms;
}

int TRecordPlayer::GetLength() const {
    return device_->length();
}

int TRecordPlayer::GetPosition() const {
    return device_->position();
}

void TRecordPlayer::setPlaying(bool playing) {
    playing_ = playing;
    recordPlaybtn->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void TRecordPlayer::startPlaying() {
    // Without a sound output nothing would play behind a "暂停" button; the
    // user is told once while the player shows, and saving still works.
    if (!device_->isOpen() || !Play()) {
        setPlaying(false);
        if (!soundMissingTold_) {
            soundMissingTold_ = true;
            showMessage(QStringLiteral("无法打开声音设备，录音不能播放。"),
                        QStringLiteral(" 警告 "), platform::MB_OK | platform::MB_ICONWARNING);
        }
        return;
    }
    recordPlaybtn->setText(QStringLiteral("暂停"));
    playing_ = true;
}
