#pragma once
// The sound card as the player's device drives it: the default output, taken
// in one sample format when a file opens, playing from a stream of samples.
// It lives in a module of its own, loaded on the first open, so that a start
// of the program never loads the sound libraries.
#include <QtGlobal>

class QIODevice;

namespace platform {

struct SoundFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the samples from their current position; a start ends what was
    // playing. False when the output refused to start.
    virtual bool start(QIODevice* samples) = 0;
    virtual void stop() = 0;
    // True once a started stream has played all it was given.
    virtual bool idle() const = 0;
    // Microseconds played since the last start.
    virtual qint64 processedUSecs() const = 0;
};

// The name the module exports its maker under: a function taking the format
// and answering a new output, or nullptr when there is no sound output or it
// cannot play that format.
inline constexpr char kSoundOutputMaker[] = "tc_make_sound_output";
using SoundOutputMaker = SoundOutput* (*)(const SoundFormat&);

// Why the module could not be loaded; empty once it was.
QString SoundModuleProblem();

}  // namespace platform
