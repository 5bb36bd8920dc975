#pragma once
// Reads RIFF/WAVE files of uncompressed PCM, 8 or 16 bits, mono or stereo:
// what the recordings and their converted copies are. Anything else is
// refused with a reason.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace platform {

// What a WAV file holds and where its samples lie, from its chunk headers.
struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataOffset = 0;  // of the first sample in the file
    qint64 dataBytes = 0;   // whole frames only

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    qint64 frameCount() const { return bytesPerFrame() ? dataBytes / bytesPerFrame() : 0; }
    qint64 durationMs() const { return sampleRate ? frameCount() * 1000 / sampleRate : 0; }
    // Byte offset of a position within the samples, on a whole frame.
    qint64 byteOffset(qint64 ms) const;
};

struct WavAudio : WavFormat {
    QByteArray samples;  // interleaved, as stored (8-bit unsigned, 16-bit little-endian)
};

// Reads the chunk headers alone, however long the file: false with the
// reason in `error` when it is no WAV file we can play. A data chunk cut
// short keeps the whole frames that are there.
bool ReadWavFormat(QIODevice& device, WavFormat& format, QString* error = nullptr);
bool ReadWavFormat(const QString& path, WavFormat& format, QString* error = nullptr);
// The same with the samples, for files small enough to hold.
bool ParseWav(const QByteArray& bytes, WavAudio& audio, QString* error = nullptr);
bool ReadWav(const QString& path, WavAudio& audio, QString* error = nullptr);

// The samples of a WAV file, read from the disk as they are asked for, so
// memory stays the same whatever the file's length. Positions count from the
// first sample.
class WavSamples : public QIODevice {
public:
    // Opens the file and reads its format; false when it is no WAV we can play.
    bool open(const QString& path, WavFormat& format);
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_; }

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 offset_ = 0;
    qint64 bytes_ = 0;
};

}  // namespace platform
