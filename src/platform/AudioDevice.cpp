/*
 * Builds the audio devices the player uses. A maker installed with setAudioDeviceMaker takes
 * precedence; otherwise a SoundCardDevice is made. That device gets its sound output from a maker
 * function resolved in a module beside the program, which is loaded on the first request and kept
 * for the run. When no maker is found, SoundModuleProblem answers the load error. The device keeps
 * a stopped position in milliseconds and, while playing, adds the time the output reports as
 * processed; play, seek and stop each end the current output run before changing the position.
 */
#include "platform/AudioDevice.h"

#include <QCoreApplication>
#include <QLibrary>

#include "platform/SoundOutput.h"
#include "platform/WavFile.h"

namespace platform {

namespace {

AudioDeviceMaker& installedMaker() {
    static AudioDeviceMaker maker;
    return maker;
}

// The sound module beside the program, loaded once, on the first open.
struct SoundModule {
    SoundOutputMaker maker = nullptr;
    QString problem;

    SoundModule() {
        QLibrary library(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/" TC_SOUND_MODULE));
        if (library.load())
            maker = reinterpret_cast<SoundOutputMaker>(library.resolve(kSoundOutputMaker));
        // When the load or the symbol lookup fails, the error string is kept for
        // SoundModuleProblem; maker stays null, so every open then answers false.
        if (!maker) problem = library.errorString();
    }
};

const SoundModule& soundModule() {
    static const SoundModule module;
    return module;
}

// Feeds the WAV samples from the file to the sound output. Play starts it
// afresh at the position; pause and stop end it and keep the position.
class SoundCardDevice : public AudioDevice {
public:
    ~SoundCardDevice() override { close(); }

    bool open(const QString& path) override {
        // Closing first drops the previous file and output, so open may be called again on a
        // device that is already open.
        close();
        const SoundOutputMaker maker = soundModule().maker;
        if (!maker || !samples_.open(path, wav_)) return false;
        output_.reset(maker({wav_.sampleRate, wav_.channels, wav_.bitsPerSample}));
        if (!output_) {
            samples_.close();
            return false;
        }
        open_ = true;
        position_ = 0;
        return open_;
    }
    void close() override {
        endPlaying();
        output_.reset();
        samples_.close();
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    int length() const override { return open_ ? int(wav_.durationMs()) : -1; }
    int position() const override {
        if (!open_) return -1;
        if (!playing_) return position_;
        // An idle output with the samples at their end counts as the end of the file. Otherwise,
        // for example, position_ 2000 plus 1500000 µs processed gives 2000 + 1500 = 3500 ms,
        // capped at the length.
        if (output_->idle() && samples_.atEnd()) return length();
        return int(qMin<qint64>(length(), position_ + output_->processedUSecs() / 1000));
    }
    bool seek(int ms) override {
        if (!open_) return false;
        const bool playing = playing_;
        endPlaying();
        position_ = qBound(0, ms, length());
        return playing ? play() : true;
    }
    bool play() override {
        if (!open_) return false;
        endPlaying();
        samples_.seek(wav_.byteOffset(position_));
        playing_ = true;
        return output_->start(&samples_);
    }
    bool pause() override { return stop(); }
    bool stop() override {
        if (!open_) return false;
        // This is read before endPlaying because position() adds the output's processed time only
        // while playing_ is set.
        position_ = position();
        endPlaying();
        return true;
    }

private:
    void endPlaying() {
        if (!playing_) return;
        output_->stop();
        playing_ = false;
    }

    WavFormat wav_;
    WavSamples samples_;
    std::unique_ptr<SoundOutput> output_;
    int position_ = 0;
    bool open_ = false;
    bool playing_ = false;
};

}  // namespace

QString SoundModuleProblem() {
    return soundModule().problem;
}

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
