#pragma once
// The recording player: plays the recording behind the selected row of the
// main window's record list, steps to the previous or next recording, plays
// one or all, once or repeatedly, deletes the recording and saves a copy.
// Speex recordings are converted to WAV files in a temporary folder first.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/SpeexToWav.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QWidget;
class SpeexConversion;

namespace platform {
class AudioDevice;
}

// The Speex converter: one instance for one conversion.
class TSpeex {
public:
    // Writes the WAV of a Speex file; true when the whole file was written.
    bool SpeexToWav(const QString& source, const QString& target,
                    const platform::SpeexProgress& progress = platform::SpeexProgress());
};

// Milliseconds as "DD:HH:MM:SS"; a negative value gives "0".
QString FormatPlayTime(qint64 ms);

class TRecordPlayer : public QDialog {
    Q_OBJECT
public:
    explicit TRecordPlayer(QWidget* owner = nullptr);
    ~TRecordPlayer() override;

    // Window events.
    void FormShow();
    void FormHide();
    void recordPlayerClose();
    void recordPlaybtnClick();
    void recordStopbtnClick();
    void recordUpbtnClick();
    void recordDownbtnClick();
    void recordDeletebtnClick();
    void recordSaveAsbtnClick();
    void tmrRecordPlayerTimer();
    void trckbrRecordPlayerChange();
    // Pressing the track bar stops; releasing it plays from where it was let go.
    void trckbrRecordPlayerPressed();
    void trckbrRecordPlayerReleased();

    // Takes the files of a row (several for a call record) with their notes;
    // the first becomes the current file. -1 without files, and nothing changes.
    int SetRecordingFile(const QStringList& segments, const QStringList& notes = QStringList());
    // Moves to the row's next file; false after the last.
    bool TakeNextSegment();
    // Shows the labels and opens the current file: 0, or -1 missing, -2 empty,
    // -3 no disk space for the conversion, -4 the conversion failed, or
    // kConverting: a Speex file is being converted off the window thread,
    // with the buttons disabled, and is opened once its WAV exists.
    int OpenCurrent();
    static constexpr int kConverting = 1;
    bool IsConverting() const { return conversion_ != nullptr; }
    // Opens a WAV file on the device; 1 when it opened.
    int OpenWave(const QString& path);
    void CloseDevice();
    bool Play();
    void Stop();
    void Pause();
    void SeekTo(int ms);
    int GetLength() const;
    int GetPosition() const;
    // Steps to the next recording; false when the ask-to-save step kept the
    // list where it was.
    bool PlayNextRow();
    void EnableButtons(bool enabled);
    // The free space on the temporary folder's disk, in whole MiB, must be
    // at least ten times the Speex file's size in MiB; an unknown free space passes.
    bool HasDiskSpace(const QString& file, const QString& folder) const;

    // The current file below the recording folder, and its extension with the dot.
    QString CurrentFile() const { return currentFile_; }
    QString CurrentExtension() const { return currentExtension_; }
    int SegmentNumber() const { return segmentNumber_; }
    bool IsPlaying() const { return playing_; }
    bool HideRequested() const { return hideRequest_; }
    QString RecordFolder() const { return recordFolder_; }
    QString TempFolder() const { return tempFolder_; }
    // The recording's file on the disk; empty when its path is refused.
    QString CurrentFullPath() const;
    // The converted WAV of the current file in the temporary folder.
    QString ConvertedPath() const;
    // True for the two spellings that are converted: ".spx" and ".SPX".
    bool IsSpeex() const;

    QWidget* pnlPlay = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblRecordName = nullptr;
    QLabel* rfnlbl = nullptr;
    QLabel* lblRecordFileName = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblRecordTime = nullptr;
    QLabel* lblTimeLast = nullptr;
    QLabel* lblRecordTimeLast = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblNoteText = nullptr;
    QLabel* lblRecNum = nullptr;
    QSlider* trckbrRecordPlayer = nullptr;
    QPushButton* recordUpbtn = nullptr;
    QPushButton* recordPlaybtn = nullptr;
    QPushButton* recordDownbtn = nullptr;
    QPushButton* recordStopbtn = nullptr;
    QPushButton* recordDeletebtn = nullptr;
    QPushButton* recordSaveAsbtn = nullptr;
    QGroupBox* recordPlaygrp = nullptr;
    QRadioButton* recordPlayAllrb = nullptr;
    QRadioButton* recordPlaySingalrb = nullptr;
    QCheckBox* recordPlayRepeatchk = nullptr;
    QTimer* tmrRecordPlayer = nullptr;
    // Shows how far a conversion has come; hidden otherwise.
    QProgressBar* conversionProgress = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildLabels();
    QWidget* buildButtons();
    void connectControls();
    void setPlaying(bool playing);
    void startPlaying();
    void takeMainRecording();
    void stayOnShown();
    int convertCurrent(const QString& source);
    // Opens the current file, then runs `then` at once, or once its
    // conversion has ended well. The result of OpenCurrent.
    int openCurrentThen(std::function<void()> then);
    void startUnlessPlaying();
    void conversionProgressed(int job, int percent);
    void conversionEnded(int job, bool ok);
    // Stops a running conversion; its unfinished WAV goes with it.
    void stopConversion();
    int warn(int result, const QString& text, const QString& caption, unsigned icon);
    int showMessage(const QString& text, const QString& caption, unsigned flags);
    void endOfFile();
    void endOfFileByMode();
    int selectedTopRow() const;

    std::unique_ptr<platform::AudioDevice> device_;
    bool playing_ = false;
    // The missing sound output was reported while the player shows.
    bool soundMissingTold_ = false;
    bool hideRequest_ = false;
    bool ticking_ = false;
    QString recordFolder_;
    QString tempFolder_;
    QString currentFile_;
    QString currentExtension_;
    QStringList segments_;
    QStringList notes_;
    int segmentNumber_ = 0;
    int savedPosition_ = 0;
    // The record id of the recording shown: what the player's Delete deletes.
    QString shownId_;
    std::unique_ptr<SpeexConversion> conversion_;
    // Numbers each conversion, so that a stopped one's queued reports are
    // told from the running one's.
    int conversionJob_ = 0;
    std::function<void()> afterOpen_;
};

extern TRecordPlayer* RecordPlayer;
