// The module that plays through Qt Multimedia. Only the recording player's
// device loads it, when a recording opens.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <memory>

#include "platform/SoundOutput.h"

namespace {

// Holds one QAudioSink on the chosen device and format. Each start stops and drops the previous
// sink before making a new one for the given sample source.
class QtSoundOutput : public platform::SoundOutput {
public:
    QtSoundOutput(const QAudioDevice& device, const QAudioFormat& format)
        : device_(device), format_(format) {}
    ~QtSoundOutput() override { stop(); }

    // Stopping first means a second start never leaves two sinks playing. The result reflects only
    // the sink's error state right after it started.
    bool start(QIODevice* samples) override {
        stop();
        sink_ = std::make_unique<QAudioSink>(device_, format_);
        sink_->start(samples);
        return sink_->error() == QAudio::NoError;
    }
    void stop() override {
        if (!sink_) return;
        sink_->stop();
        sink_.reset();
    }
    // Idle only while a sink exists and has run out of samples. With no sink it is false, so a
    // stopped output never reads as finished.
    bool idle() const override { return sink_ && sink_->state() == QAudio::IdleState; }
    qint64 processedUSecs() const override { return sink_ ? sink_->processedUSecs() : 0; }

private:
    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSink> sink_;
};

}  // namespace

// Returns null when there is no default output or it cannot take the requested format. Otherwise
// the caller owns the new output.
extern "C" Q_DECL_EXPORT platform::SoundOutput* tc_make_sound_output(
    const platform::SoundFormat& wanted) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format;
    format.setSampleRate(wanted.sampleRate);
    format.setChannelCount(wanted.channels);
    // Any width but 8 bits is asked for as signed 16-bit samples, while 8-bit samples are
    // unsigned.
    format.setSampleFormat(wanted.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return nullptr;
    return new QtSoundOutput(device, format);
}
