/*
 * Parses WAV chunk headers from any QIODevice. ReadWavFormat checks the RIFF/WAVE tag, walks the
 * chunks to take the fmt chunk, and stops at the data chunk, recording where its whole frames lie.
 * The path, byte-array and whole-file readers all go through it and then take the samples.
 * WavSamples keeps the file open and serves reads from the data chunk alone, turning its own
 * position into file offsets.
 */
#include "platform/WavFile.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace platform {

namespace {

constexpr quint16 kPcmFormat = 1;
constexpr qint64 kFormatBytes = 16;

quint32 le32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}
quint16 le16(const char* at) {
    return qFromLittleEndian<quint16>(at);
}

// Returns false so callers can write return fail(...); with a null error the reason is dropped.
bool fail(QString* error, const char* reason) {
    if (error) *error = QString::fromLatin1(reason);
    return false;
}

// Takes the "fmt " chunk; false with the reason when we cannot play it.
bool takeFormat(const QByteArray& chunk, WavFormat& format, QString* error) {
    // The caller passes at most 16 bytes, so a chunk cut short by the file's end is refused here.
    if (chunk.size() < kFormatBytes) return fail(error, "format chunk too short");
    const char* at = chunk.constData();
    if (le16(at) != kPcmFormat) return fail(error, "not uncompressed PCM");
    format.channels = le16(at + 2);
    format.sampleRate = int(le32(at + 4));
    format.bitsPerSample = le16(at + 14);
    if (format.channels != 1 && format.channels != 2) return fail(error, "not mono or stereo");
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return fail(error, "not 8 or 16 bits per sample");
    if (format.sampleRate < 1000 || format.sampleRate > 384000)
        return fail(error, "sample rate out of range");
    // Block alignment must equal the frame size (stereo 16-bit: 4), which the rounding of
    // dataBytes and byteOffset relies on.
    if (le16(at + 12) != format.bytesPerFrame()) return fail(error, "wrong block alignment");
    return true;
}

}  // namespace

qint64 WavFormat::byteOffset(qint64 ms) const {
    if (ms <= 0 || sampleRate == 0) return 0;
    // Frames round down and are capped at the end: 1500 ms at 44100 Hz is frame 66150, times 4
    // bytes for stereo 16-bit gives 264600.
    const qint64 frame = qMin(frameCount(), ms * sampleRate / 1000);
    return frame * bytesPerFrame();
}

bool ReadWavFormat(QIODevice& device, WavFormat& format, QString* error) {
    format = WavFormat();
    const qint64 size = device.size();
    char riff[12];
    if (!device.seek(0) || device.read(riff, 12) != 12 || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF/WAVE file");
    bool haveFormat = false;
    char id[8];
    // Each step needs a whole 8-byte chunk header within the size; the loop ends when none fits.
    for (qint64 at = 12; at + 8 <= size;) {
        if (!device.seek(at) || device.read(id, 8) != 8) return fail(error, "cannot read the file");
        const quint32 chunkSize = le32(id + 4);
        const qint64 body = at + 8;
        // A declared size running past the end counts only the bytes present.
        const qint64 available = qMin<qint64>(chunkSize, size - body);
        if (memcmp(id, "fmt ", 4) == 0) {
            if (!takeFormat(device.read(qMin(available, kFormatBytes)), format, error))
                return false;
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return fail(error, "data before format");
            format.dataOffset = body;
            // 1003 bytes of stereo 16-bit keep 1000.
            format.dataBytes = available - available % format.bytesPerFrame();
            return true;
        }
        // An odd-sized body is followed by one pad byte: a 9-byte chunk at 12 puts the next header
        // at 12 + 8 + 9 + 1 = 30.
        at = body + qint64(chunkSize) + (chunkSize & 1);
    }
    return fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool ReadWavFormat(const QString& path, WavFormat& format, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(error, "cannot open the file");
    return ReadWavFormat(file, format, error);
}

bool ParseWav(const QByteArray& bytes, WavAudio& audio, QString* error) {
    audio = WavAudio();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !ReadWavFormat(buffer, audio, error)) return false;
    audio.samples = bytes.mid(audio.dataOffset, audio.dataBytes);
    return true;
}

bool ReadWav(const QString& path, WavAudio& audio, QString* error) {
    audio = WavAudio();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(error, "cannot open the file");
    if (!ReadWavFormat(file, audio, error)) return false;
    if (!file.seek(audio.dataOffset)) return fail(error, "cannot read the file");
    audio.samples = file.read(audio.dataBytes);
    // A short read fails even though dataBytes was limited to what the file held.
    if (audio.samples.size() != audio.dataBytes) return fail(error, "cannot read the file");
    return true;
}

bool WavSamples::open(const QString& path, WavFormat& format) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly) || !ReadWavFormat(file_, format)) {
        file_.close();
        return false;
    }
    offset_ = format.dataOffset;
    bytes_ = format.dataBytes;
    // Unbuffered, so every read reaches readData, which seeks file_ each time.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void WavSamples::close() {
    QIODevice::close();
    file_.close();
    // size() then answers 0.
    offset_ = bytes_ = 0;
}

qint64 WavSamples::readData(char* data, qint64 max) {
    // pos() counts within the samples; at or past bytes_ nothing is returned, which reads as the
    // end.
    const qint64 wanted = qMin(max, bytes_ - pos());
    if (wanted <= 0) return 0;
    if (!file_.seek(offset_ + pos())) return -1;
    return file_.read(data, wanted);
}

}  // namespace platform
