#include "platform/AudioDevice.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "platform/WavFile.h"

namespace platform {

namespace {

AudioDeviceMaker& installedMaker() {
    static AudioDeviceMaker maker;
    return maker;
}

QAudioFormat formatOf(const WavFormat& wav) {
    QAudioFormat format;
    format.setSampleRate(wav.sampleRate);
    format.setChannelCount(wav.channels);
    format.setSampleFormat(wav.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return format;
}

// Feeds the WAV samples from the file to a QAudioSink. Play makes a fresh
// sink at the position; pause and stop end it and keep the position.
class SoundCardDevice : public AudioDevice {
public:
    ~SoundCardDevice() override { close(); }

    bool open(const QString& path) override {
        close();
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull() || !samples_.open(path, wav_)) return false;
        format_ = formatOf(wav_);
        if (!output.isFormatSupported(format_)) {
            samples_.close();
            return false;
        }
        output_ = output;
        open_ = true;
        position_ = 0;
        return open_;
    }
    void close() override {
        endSink();
        samples_.close();
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    int length() const override { return open_ ? int(wav_.durationMs()) : -1; }
    int position() const override {
        if (!open_) return -1;
        if (!sink_) return position_;
        if (sink_->state() == QAudio::IdleState && samples_.atEnd()) return length();
        return int(qMin<qint64>(length(), position_ + sink_->processedUSecs() / 1000));
    }
    bool seek(int ms) override {
        if (!open_) return false;
        const bool playing = sink_ != nullptr;
        endSink();
        position_ = qBound(0, ms, length());
        return playing ? play() : true;
    }
    bool play() override {
        if (!open_) return false;
        endSink();
        samples_.seek(wav_.byteOffset(position_));
        sink_ = std::make_unique<QAudioSink>(output_, format_);
        sink_->start(&samples_);
        return sink_->error() == QAudio::NoError;
    }
    bool pause() override { return stop(); }
    bool stop() override {
        if (!open_) return false;
        position_ = position();
        endSink();
        return true;
    }

private:
    void endSink() {
        if (!sink_) return;
        sink_->stop();
        sink_.reset();
    }

    WavFormat wav_;
    QAudioFormat format_;
    QAudioDevice output_;
    WavSamples samples_;
    std::unique_ptr<QAudioSink> sink_;
    int position_ = 0;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> makeSoundCardDevice() {
    return std::make_unique<SoundCardDevice>();
}

std::unique_ptr<AudioDevice> makeAudioDevice() {
    return installedMaker() ? installedMaker()() : makeSoundCardDevice();
}

void setAudioDeviceMaker(AudioDeviceMaker maker) {
    installedMaker() = std::move(maker);
}

}  // namespace platform
