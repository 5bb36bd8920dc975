#include "platform/WavWriter.h"

#include <unistd.h>

#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/SafeSave.h"

namespace platform {

namespace {

constexpr int kHeaderBytes = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void putLe32(char* at, uint32_t value) {
    qToLittleEndian(value, at);
}
void putLe16(char* at, uint16_t value) {
    qToLittleEndian(value, at);
}

}  // namespace

WavWriter::WavWriter(const QString& target, int sampleRate, int channels)
    : target_(target), sampleRate_(sampleRate), channels_(channels) {
    // A new file of the program's own name beside the target, so the rename
    // stays on one file system and no link or file at a chosen name is written through.
    const int fd = CreateBeside(target, temporary_);
    if (fd < 0) {
        temporary_.clear();
        return;
    }
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    ok_ = writeHeader(0);
}

WavWriter::~WavWriter() {
    if (committed_ || temporary_.isEmpty()) return;
    file_.close();
    ::unlink(QFile::encodeName(temporary_).constData());
}

bool WavWriter::writeHeader(uint32_t dataBytes) {
    char h[kHeaderBytes];
    const uint16_t blockAlign = uint16_t(channels_ * 2);
    memcpy(h, "RIFF", 4);
    putLe32(h + 4, dataBytes + kHeaderBytes - 8);
    memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);  // PCM
    putLe16(h + 22, uint16_t(channels_));
    putLe32(h + 24, uint32_t(sampleRate_));
    putLe32(h + 28, uint32_t(sampleRate_) * blockAlign);
    putLe16(h + 32, blockAlign);
    putLe16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
    return file_.write(h, kHeaderBytes) == kHeaderBytes;
}

void WavWriter::write(const int16_t* samples, int count) {
    if (!ok_ || count <= 0) return;
    const qint64 bytes = qint64(count) * 2;
    dataBytes_ += uint64_t(bytes);
    if (dataBytes_ > kMaxDataBytes) {
        ok_ = false;  // a WAV file cannot hold more
        return;
    }
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        ok_ = file_.write(reinterpret_cast<const char*>(samples), bytes) == bytes;
    } else {
        std::vector<int16_t> le(samples, samples + count);
        for (int16_t& s : le) s = qToLittleEndian(s);
        ok_ = file_.write(reinterpret_cast<const char*>(le.data()), bytes) == bytes;
    }
}

bool WavWriter::commit() {
    if (!ok_ || !file_.seek(0) || !writeHeader(uint32_t(dataBytes_)) || !file_.flush())
        return false;
    // The bytes must be on the disk before the rename makes them the target.
    if (::fsync(file_.handle()) != 0) return false;
    file_.close();
    if (file_.error() != QFileDevice::NoError) return false;
    if (std::rename(QFile::encodeName(temporary_).constData(),
                    QFile::encodeName(target_).constData()) != 0)
        return false;
    committed_ = true;
    return true;
}

}  // namespace platform
