#pragma once
// A sound output for tests: it reads the WAV file with the program's own
// reader (so lengths are real) and plays on a clock the test moves by hand.
// Every command is logged, so a test can check what reached the device and
// in which order.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/AudioDevice.h"

struct FakeClock {
    qint64 nowMs = 0;
    void advance(qint64 ms) { nowMs += ms; }
};

class FakeAudioDevice : public platform::AudioDevice {
public:
    FakeAudioDevice(FakeClock& clock, QStringList& log, const std::function<void()>& onClose,
                    const bool& noOutput)
        : clock_(clock), log_(log), onClose_(onClose), noOutput_(noOutput) {}

    bool open(const QString& path) override;
    void close() override;
    bool isOpen() const override { return open_; }
    int length() const override { return open_ ? length_ : -1; }
    int position() const override;
    bool seek(int ms) override;
    bool play() override;
    bool pause() override;
    bool stop() override;

private:
    bool halt(const char* command);

    FakeClock& clock_;
    QStringList& log_;
    const std::function<void()>& onClose_;
    const bool& noOutput_;
    bool open_ = false;
    bool playing_ = false;
    int length_ = 0;
    int position_ = 0;
    qint64 startedAt_ = 0;
};

// Installs a maker of fake devices on one clock for the lifetime of a test;
// `log` collects the commands of every device made.
class ScopedFakeAudio {
public:
    ScopedFakeAudio();
    ~ScopedFakeAudio();
    FakeClock clock;
    QStringList log;
    // Runs whenever an open device closes.
    std::function<void()> onClose;
    // As on a machine without a sound output: no file can be opened.
    bool noSoundOutput = false;
};
