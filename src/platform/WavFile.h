#pragma once
// Reads RIFF/WAVE files of uncompressed PCM, 8 or 16 bits, mono or stereo:
// what the recordings and their converted copies are. Anything else is
// refused with a reason.
#include <QByteArray>
#include <QString>

namespace platform {

struct WavAudio {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray samples;  // interleaved, as stored (8-bit unsigned, 16-bit little-endian)

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    qint64 frameCount() const { return bytesPerFrame() ? samples.size() / bytesPerFrame() : 0; }
    qint64 durationMs() const { return sampleRate ? frameCount() * 1000 / sampleRate : 0; }
    // Byte offset of a position, on a whole frame.
    qint64 byteOffset(qint64 ms) const;
};

// False with the reason in `error` when the bytes are no WAV file we can play.
// A data chunk cut short keeps the whole frames that are there.
bool ParseWav(const QByteArray& bytes, WavAudio& audio, QString* error = nullptr);
bool ReadWav(const QString& path, WavAudio& audio, QString* error = nullptr);

}  // namespace platform
