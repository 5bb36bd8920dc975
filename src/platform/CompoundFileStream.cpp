/*
 * Reads a stream out of a file CompoundFileCheck has walked, using the FAT, mini FAT and stream
 * list it gathered and relying on its finding that chains stay in the file and never loop. A
 * stream under 4,096 bytes is cut out of the mini stream, first read whole along the root's chain;
 * a larger one is copied sector by sector along its chain, or handed back as a view when its
 * sectors are consecutive and whole.
 */
#include "platform/CompoundFileStream.h"

#include <QString>
#include <cstring>

#include "platform/CompoundFileCheck.h"

namespace platform {

namespace {

constexpr quint64 kMiniStreamCutoff = 4096;
constexpr int kMiniSectorSize = 64;
// How many sectors are copied between two turns of the window.
constexpr qsizetype kSectorsPerTurn = 16384;

// The chain's sectors from `start`, as far as `size` needs and the file
// holds (a cut last sector gives what is left of it).
QByteArray chainBytes(const CompoundFileCheck& checked, uint32_t start, quint64 size,
                      const std::function<void()>& turn) {
    const QByteArrayView file = checked.file();
    const int sectorSize = checked.sectorSize();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype filled = 0;
    uint32_t s = start;
    // Each sector gives at most what is left of the stream, cut to what the file still holds; a
    // take short of a sector means the stream or the file ended, so the loop stops: 1,300 bytes
    // take 512, 512, 276.
    for (qsizetype n = 1; filled < bytes.size(); ++n) {
        const qint64 at = checked.sectorOffset(s);
        const qsizetype take = qsizetype(qMin<qint64>(
            qMin<qint64>(sectorSize, bytes.size() - filled), qMax<qint64>(0, file.size() - at)));
        std::memcpy(bytes.data() + filled, file.data() + at, size_t(take));
        filled += take;
        if (take < sectorSize) break;
        s = checked.fat()[s];
        if (n % kSectorsPerTurn == 0 && turn) turn();
    }
    bytes.truncate(filled);
    return bytes;
}

QByteArray miniStreamBytes(const CompoundFileCheck& checked, uint32_t start, quint64 size) {
    const QByteArray container =
        chainBytes(checked, checked.miniStreamStart(), checked.miniStreamSize(), {});
    QByteArray bytes;
    // Mini sector s lies at s times 64 in the container; a 100-byte stream takes two mini sectors,
    // 128 bytes, then is truncated to 100.
    for (uint32_t s = start; quint64(bytes.size()) < size; s = checked.miniFat()[s]) {
        const qsizetype at = qsizetype(s) * kMiniSectorSize;
        if (at >= container.size()) break;  // the file was cut there
        bytes.append(container.sliced(at, qMin<qsizetype>(kMiniSectorSize, container.size() - at)));
    }
    bytes.truncate(qsizetype(qMin<quint64>(size, quint64(bytes.size()))));
    return bytes;
}

}  // namespace

QByteArray CompoundFileStream(const CompoundFileCheck& checked, QStringView name,
                              const std::function<void()>& turn) {
    if (!checked.sound()) return {};
    for (const CompoundFileCheck::Stream& stream : checked.streams()) {
        // The first stream whose name matches is the one read.
        if (stream.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        return stream.size < kMiniStreamCutoff
                   ? miniStreamBytes(checked, stream.start, stream.size)
                   : chainBytes(checked, stream.start, stream.size, turn);
    }
    return {};
}

QByteArrayView CompoundFileStreamInPlace(const CompoundFileCheck& checked, QStringView name) {
    if (!checked.sound()) return {};
    for (const CompoundFileCheck::Stream& stream : checked.streams()) {
        if (stream.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (stream.size < kMiniStreamCutoff) return {};
        // A sector starts at (sector + 1) times the sector size: 10,000 bytes from sector 4 start
        // at offset 2,560 and span 20 sectors, whose 19 links must each point to the next.
        const qint64 at = checked.sectorOffset(stream.start);
        if (at + qint64(stream.size) > checked.file().size()) return {};
        const quint64 sectors =
            (stream.size + quint64(checked.sectorSize()) - 1) / quint64(checked.sectorSize());
        uint32_t s = stream.start;
        for (quint64 k = 1; k < sectors; ++k) {
            if (checked.fat()[s] != s + 1) return {};
            s = checked.fat()[s];
        }
        return checked.file().sliced(at, qsizetype(stream.size));
    }
    return {};
}

// The check lives until the call returns; the result is built as a fresh array, so it outlives the
// check.
QByteArray CompoundFileStream(QByteArrayView file, QStringView name) {
    return CompoundFileStream(CompoundFileCheck(file), name);
}

}  // namespace platform
