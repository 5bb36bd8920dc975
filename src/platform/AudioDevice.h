#pragma once
// The sound output the recording player drives: one WAV file at a time,
// positions in milliseconds. The real device plays through Qt Multimedia;
// tests install a device of their own.
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens a WAV file at position 0, stopped; false when the file cannot be
    // played or there is no sound output.
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Both -1 when nothing is open.
    virtual int length() const = 0;
    virtual int position() const = 0;
    // Moves to a position (clipped to the length); playback goes on from there.
    virtual bool seek(int ms) = 0;
    // Plays from the position to the end.
    virtual bool play() = 0;
    // Pause keeps the position; stop does too (the caller seeks to 0).
    virtual bool pause() = 0;
    virtual bool stop() = 0;
};

using AudioDeviceMaker = std::function<std::unique_ptr<AudioDevice>()>;
// A new device: the real one unless a test installed a maker.
std::unique_ptr<AudioDevice> makeAudioDevice();
// Installs a maker; an empty one restores the real device.
void setAudioDeviceMaker(AudioDeviceMaker maker);
// The device over Qt Multimedia, whatever maker is installed.
std::unique_ptr<AudioDevice> makeSoundCardDevice();

}  // namespace platform
