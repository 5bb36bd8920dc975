#include "platform/WavFile.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace platform {

namespace {

constexpr quint16 kPcmFormat = 1;

quint32 le32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}
quint16 le16(const char* at) {
    return qFromLittleEndian<quint16>(at);
}

bool fail(QString* error, const char* reason) {
    if (error) *error = QString::fromLatin1(reason);
    return false;
}

// Takes the "fmt " chunk; false with the reason when we cannot play it.
bool takeFormat(const char* chunk, quint32 size, WavAudio& audio, QString* error) {
    if (size < 16) return fail(error, "format chunk too short");
    if (le16(chunk) != kPcmFormat) return fail(error, "not uncompressed PCM");
    audio.channels = le16(chunk + 2);
    audio.sampleRate = int(le32(chunk + 4));
    audio.bitsPerSample = le16(chunk + 14);
    if (audio.channels != 1 && audio.channels != 2) return fail(error, "not mono or stereo");
    if (audio.bitsPerSample != 8 && audio.bitsPerSample != 16)
        return fail(error, "not 8 or 16 bits per sample");
    if (audio.sampleRate < 1000 || audio.sampleRate > 384000)
        return fail(error, "sample rate out of range");
    if (le16(chunk + 12) != audio.bytesPerFrame()) return fail(error, "wrong block alignment");
    return true;
}

}  // namespace

qint64 WavAudio::byteOffset(qint64 ms) const {
    if (ms <= 0 || sampleRate == 0) return 0;
    const qint64 frame = qMin(frameCount(), ms * sampleRate / 1000);
    return frame * bytesPerFrame();
}

bool ParseWav(const QByteArray& bytes, WavAudio& audio, QString* error) {
    audio = WavAudio();
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF/WAVE file");
    bool haveFormat = false;
    for (qint64 at = 12; at + 8 <= size;) {
        const char* id = data + at;
        const quint32 chunkSize = le32(id + 4);
        const qint64 body = at + 8;
        const qint64 available = qMin<qint64>(chunkSize, size - body);
        if (memcmp(id, "fmt ", 4) == 0) {
            if (!takeFormat(id + 8, quint32(available), audio, error)) return false;
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return fail(error, "data before format");
            const qint64 whole = available - available % audio.bytesPerFrame();
            audio.samples = bytes.mid(body, whole);
            return true;
        }
        at = body + qint64(chunkSize) + (chunkSize & 1);
    }
    return fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool ReadWav(const QString& path, WavAudio& audio, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(error, "cannot open the file");
    return ParseWav(file.readAll(), audio, error);
}

}  // namespace platform
