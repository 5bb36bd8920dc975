/*
 * Works as a small state machine over open_, playing_, position_ and startedAt_. While playing,
 * the position is position_ plus the clock time since startedAt_, capped at the length. Each
 * command that reaches an open device is added to the shared log. The maker hands each new device
 * references to the clock, log, onClose and noSoundOutput of ScopedFakeAudio, so later changes
 * made by the test reach devices already made.
 */
#include "support/FakeAudioDevice.h"

#include <QFileInfo>

#include "platform/WavFile.h"

bool FakeAudioDevice::open(const QString& path) {
    // Opening a device that is already open first closes it, which logs "close" and runs onClose.
    close();
    if (noOutput_) {
        log_ << QStringLiteral("no output for ") + QFileInfo(path).fileName();
        return false;
    }
    platform::WavFormat wav;
    if (!platform::ReadWavFormat(path, wav)) {
        log_ << QStringLiteral("open failed ") + QFileInfo(path).fileName();
        return false;
    }
    log_ << QStringLiteral("open ") + QFileInfo(path).fileName();
    open_ = true;
    length_ = int(wav.durationMs());
    position_ = 0;
    return true;
}

void FakeAudioDevice::close() {
    if (!open_) return;
    log_ << QStringLiteral("close");
    open_ = playing_ = false;
    if (onClose_) onClose_();
}

int FakeAudioDevice::position() const {
    if (!open_) return -1;
    if (!playing_) return position_;
    // For example, position_ 1000, startedAt_ 5000 and a clock at 5400 give 1400, capped at
    // length_.
    return int(qMin<qint64>(length_, position_ + clock_.nowMs - startedAt_));
}

bool FakeAudioDevice::seek(int ms) {
    if (!open_) return false;
    log_ << QStringLiteral("seek %1").arg(ms);
    // The target is clamped to 0..length_. Resetting startedAt_ means a seek during play continues
    // from the new position.
    position_ = qBound(0, ms, length_);
    startedAt_ = clock_.nowMs;
    return true;
}

bool FakeAudioDevice::play() {
    if (!open_) return false;
    log_ << QStringLiteral("play");
    // Folds the time already played into position_ before the start time is reset.
    position_ = position();
    startedAt_ = clock_.nowMs;
    playing_ = true;
    return true;
}

bool FakeAudioDevice::pause() {
    return halt("pause");
}

bool FakeAudioDevice::stop() {
    return halt("stop");
}

bool FakeAudioDevice::halt(const char* command) {
    if (!open_) return false;
    log_ << QString::fromLatin1(command);
    position_ = position();
    playing_ = false;
    return true;
}

ScopedFakeAudio::ScopedFakeAudio() {
    platform::setAudioDeviceMaker(
        [this] { return std::make_unique<FakeAudioDevice>(clock, log, onClose, noSoundOutput); });
}

ScopedFakeAudio::~ScopedFakeAudio() {
    // An empty maker removes the fake.
    platform::setAudioDeviceMaker({});
}
