/*
 * Writes a version 3 compound file holding one stream, in 512-byte sectors laid out in a fixed
 * order. layoutFor settles how many sectors each part takes; header, directory, fat and difat then
 * build their bytes from that one Layout, so the sector numbers they write agree.
 * WriteCompoundFile sums the pieces, refuses sizes out of range, and writes the header, the
 * pieces, zero padding, the directory, the FAT and the DIFAT in the order the Layout places them,
 * with sector 0 starting right after the header.
 */
#include "platform/CompoundFile.h"

#include <QtEndian>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr int kSectorSize = 512;
constexpr int kHeaderFatEntries = 109;
constexpr int kFatEntriesPerSector = kSectorSize / 4;
constexpr int kDifatEntriesPerSector = kFatEntriesPerSector - 1;  // the last one links on
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

void put16(QByteArray& b, int at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, int at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}

// Rounds up: ceilDiv(4097, 512) is 9.
int ceilDiv(qint64 a, qint64 b) {
    return int((a + b - 1) / b);
}

// Where everything lies: the stream first, then the directory, the FAT and
// the DIFAT sectors.
struct Layout {
    int streamSectors = 0;
    int directorySector = 0;
    int fatSectors = 0;
    int difatSectors = 0;
    int firstFat() const { return directorySector + 1; }
    int firstDifat() const { return firstFat() + fatSectors; }
    int total() const { return firstDifat() + difatSectors; }
};

Layout layoutFor(qint64 streamSize) {
    Layout l;
    l.streamSectors = ceilDiv(streamSize, kSectorSize);
    l.directorySector = l.streamSectors;
    // The FAT must map its own sectors and the DIFAT's: grow until it does.
    for (;;) {
        // For a 4,096-byte stream: 8 stream sectors and the directory at 8; the first pass counts
        // 9 sectors and needs 1 FAT sector, the second counts 10 and still needs 1, so it returns
        // with the FAT at sector 9.
        const int fat = ceilDiv(l.total(), kFatEntriesPerSector);
        // Only FAT sectors past the header's 109 slots need DIFAT room, 127 to a sector: 200 FAT
        // sectors need one DIFAT sector for their 91 extra numbers.
        const int difat =
            fat > kHeaderFatEntries ? ceilDiv(fat - kHeaderFatEntries, kDifatEntriesPerSector) : 0;
        // Stops only once a pass changes nothing, since each added FAT or DIFAT sector raises
        // total() and may call for more.
        if (fat == l.fatSectors && difat == l.difatSectors) return l;
        l.fatSectors = fat;
        l.difatSectors = difat;
    }
}

QByteArray header(const Layout& l) {
    QByteArray h(kSectorSize, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    h.replace(0, 8, QByteArray(signature, 8));
    put16(h, 24, 0x003E);  // minor version
    put16(h, 26, 0x0003);  // major version: 512-byte sectors
    put16(h, 28, 0xFFFE);  // byte order mark
    put16(h, 30, 9);       // sector shift
    put16(h, 32, 6);       // mini sector shift
    put32(h, 44, uint32_t(l.fatSectors));
    put32(h, 48, uint32_t(l.directorySector));
    put32(h, 56, uint32_t(kCompoundMinStreamSize));
    put32(h, 60, kEndOfChain);  // no mini FAT
    // An empty DIFAT chain when the header's slots hold every FAT sector number.
    put32(h, 68, l.difatSectors ? uint32_t(l.firstDifat()) : kEndOfChain);
    put32(h, 72, uint32_t(l.difatSectors));
    // The first 109 FAT sector numbers sit in the header itself; unused slots are marked free.
    for (int i = 0; i < kHeaderFatEntries; ++i)
        put32(h, 76 + 4 * i, i < l.fatSectors ? uint32_t(l.firstFat() + i) : kFreeSector);
    return h;
}

// The name goes in as 16-bit little-endian units, cut to 31, and its byte length counts a
// terminating zero: "Root Entry" gives 22.
QByteArray directoryEntry(const QString& name, uint8_t type, uint32_t child, uint32_t start,
                          uint32_t size) {
    QByteArray e(128, '\0');
    const int chars = qMin(int(name.size()), 31);
    for (int i = 0; i < chars; ++i) put16(e, 2 * i, name[i].unicode());
    put16(e, 64, uint16_t(name.isEmpty() ? 0 : 2 * (chars + 1)));
    e[66] = char(type);
    e[67] = 1;  // black
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

// Four 128-byte entries fill one sector exactly: the root, whose only child is entry 1, the stream
// starting at sector 0 with its full size, and two unused entries.
QByteArray directory(const QString& streamName, qint64 streamSize) {
    QByteArray d;
    d += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    d += directoryEntry(streamName, 2, kNoStream, 0, uint32_t(streamSize));
    d += directoryEntry(QString(), 0, kNoStream, 0, 0);
    d += directoryEntry(QString(), 0, kNoStream, 0, 0);
    return d;
}

QByteArray fat(const Layout& l) {
    // Filling with 0xFF bytes marks every entry not set below as free, including those past
    // total() in the last FAT sector.
    QByteArray f(l.fatSectors * kSectorSize, '\xFF');
    for (int s = 0; s < l.streamSectors; ++s)
        put32(f, 4 * s, s + 1 < l.streamSectors ? uint32_t(s + 1) : kEndOfChain);
    // The directory takes one sector, so its chain ends at once.
    put32(f, 4 * l.directorySector, kEndOfChain);
    for (int s = 0; s < l.fatSectors; ++s) put32(f, 4 * (l.firstFat() + s), kFatSector);
    for (int s = 0; s < l.difatSectors; ++s) put32(f, 4 * (l.firstDifat() + s), kDifatSector);
    return f;
}

QByteArray difat(const Layout& l) {
    QByteArray d(l.difatSectors * kSectorSize, '\xFF');
    // FAT sector numbers beyond the header's 109 go 127 to a DIFAT sector: FAT sector number 109 +
    // 130 lands in DIFAT sector 1, slot 3.
    for (int i = kHeaderFatEntries; i < l.fatSectors; ++i) {
        const int k = i - kHeaderFatEntries;
        const int sector = k / kDifatEntriesPerSector;
        put32(d, sector * kSectorSize + 4 * (k % kDifatEntriesPerSector),
              uint32_t(l.firstFat() + i));
    }
    // The last slot of each DIFAT sector links to the next one, and the final one ends the chain.
    for (int s = 0; s < l.difatSectors; ++s) {
        const bool last = s + 1 == l.difatSectors;
        put32(d, s * kSectorSize + 4 * kDifatEntriesPerSector,
              last ? kEndOfChain : uint32_t(l.firstDifat() + s + 1));
    }
    return d;
}

// A short write or an error return both count as a refusal.
bool writeAll(QIODevice& device, const QByteArray& bytes) {
    return device.write(bytes) == bytes.size();
}

}  // namespace

bool WriteCompoundFile(QIODevice& device, const QString& streamName,
                       const QList<QByteArray>& streamPieces) {
    qint64 size = 0;
    for (const QByteArray& piece : streamPieces) size += piece.size();
    if (size < kCompoundMinStreamSize || size > kCompoundMaxStreamSize) return false;
    const Layout l = layoutFor(size);
    if (!writeAll(device, header(l))) return false;
    for (const QByteArray& piece : streamPieces)
        if (!writeAll(device, piece)) return false;
    // Pads the stream to whole sectors so the directory starts on its own sector: 5,000 bytes take
    // 10 sectors and 120 zero bytes.
    const qint64 padding = qint64(l.streamSectors) * kSectorSize - size;
    return writeAll(device, QByteArray(int(padding), '\0')) &&
           writeAll(device, directory(streamName, size)) && writeAll(device, fat(l)) &&
           writeAll(device, difat(l));
}

}  // namespace platform
