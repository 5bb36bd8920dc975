#pragma once
// Ogg Speex files made in the test from a known signal with libspeex's own
// encoder, so a decode can be compared with what went in.
#include <QByteArray>
#include <QString>
#include <vector>

struct SpeexTone {
    int mode = 0;  // 0 narrowband, 1 wideband, 2 ultra-wideband
    int channels = 1;
    int ms = 1000;
    double hz = 440.0;
    int quality = 8;
};

// Sample rate of a Speex mode.
int speexRate(int mode);
// The interleaved samples of the tone (a sine in every channel; the second
// channel at half the amplitude).
std::vector<short> toneSamples(const SpeexTone& tone);
// The tone as an Ogg Speex file.
QByteArray encodeSpeex(const SpeexTone& tone);
// A long recording made quickly: the audio pages of `file` (one made by
// encodeSpeex) repeated, numbered and timed on, until it holds at least
// `bytes` bytes.
QByteArray repeatSpeexPages(const QByteArray& file, qint64 bytes);
// Writes bytes to a file; false on failure.
bool writeBytes(const QString& path, const QByteArray& bytes);
// Signal-to-noise ratio in dB of a decoded channel against the original,
// over the middle of the signal, at the delay that fits best.
double snrDb(const std::vector<short>& original, const std::vector<short>& decoded, int channels,
             int channel);

// A 16-bit mono WAV file of silence at 8000 Hz lasting `ms`; false on failure.
bool writeWav(const QString& path, int ms);
