#include "platform/CompoundFileCheck.h"

#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int kHeaderSize = 512;
constexpr int kHeaderFatEntries = 109;
constexpr int kEntrySize = 128;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr int kMiniSectorSize = 64;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

class Checker {
public:
    explicit Checker(QByteArrayView file) : file_(file) {}

    bool run() { return header() && readFat() && readDirectory() && entries() && miniFat(); }

    // After run(): the stream's sectors in chain order, cut to its size; a
    // stream under 4,096 bytes is read from the mini stream.
    QByteArray stream(QStringView name) const {
        for (uint32_t e = 0; e < entryCount_; ++e) {
            const qint64 at = entryOffset(e);
            if (uint8_t(file_[at + 66]) != kStream ||
                entryName(at).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint64 size = quint64(u32(at + 120));
            return size < kMiniStreamCutoff ? miniStream(u32(at + 116), size)
                                            : chainBytes(u32(at + 116), size);
        }
        return {};
    }

private:
    QByteArray chainBytes(uint32_t start, quint64 size) const {
        std::vector<uint32_t> sectors;
        if (!chain(start, sectors)) return {};
        const qsizetype length =
            qsizetype(qMin<quint64>(size, quint64(sectors.size()) * sectorSize_));
        QByteArray bytes(length, Qt::Uninitialized);
        for (size_t i = 0; qsizetype(i) * sectorSize_ < length; ++i) {
            const qsizetype at = qsizetype(i) * sectorSize_;
            std::memcpy(bytes.data() + at, file_.data() + sectorOffset(sectors[i]),
                        size_t(qMin<qsizetype>(sectorSize_, length - at)));
        }
        return bytes;
    }

    // The mini sectors of a small stream, out of the root entry's stream.
    QByteArray miniStream(uint32_t start, quint64 size) const {
        const QByteArray container = chainBytes(u32(entryOffset(0) + 116), miniStreamSize_);
        const std::vector<uint32_t> miniFat = readMiniFat();
        QByteArray bytes;
        for (uint32_t s = start; quint64(bytes.size()) < size; s = miniFat[s]) {
            if (s >= miniFat.size() || qint64(s + 1) * kMiniSectorSize > container.size())
                return {};
            bytes.append(container.sliced(qsizetype(s) * kMiniSectorSize, kMiniSectorSize));
        }
        bytes.truncate(qsizetype(size));
        return bytes;
    }

    std::vector<uint32_t> readMiniFat() const {
        std::vector<uint32_t> sectors, miniFat;
        if (!chain(u32(60), sectors)) return miniFat;
        for (uint32_t s : sectors)
            for (int i = 0; i < sectorSize_ / 4; ++i)
                miniFat.push_back(u32(sectorOffset(s) + 4 * i));
        return miniFat;
    }

    QString entryName(qint64 at) const {
        QString name;
        for (int i = 0; i + 1 < u16(at + 64) && i < 64; i += 2) {
            const QChar c(u16(at + i));
            if (c.isNull()) break;
            name.append(c);
        }
        return name;
    }

    uint32_t u32(qint64 at) const { return qFromLittleEndian<uint32_t>(file_.data() + at); }
    uint16_t u16(qint64 at) const { return qFromLittleEndian<uint16_t>(file_.data() + at); }
    qint64 sectorOffset(uint32_t sector) const { return (qint64(sector) + 1) * sectorSize_; }
    bool inFile(uint32_t sector) const { return sector < sectorCount_; }

    bool header() {
        if (file_.size() < kHeaderSize || file_.first(8) != QByteArrayView(kSignature, 8))
            return false;
        const uint16_t version = u16(26);
        const uint16_t shift = u16(30);
        if (u16(28) != 0xFFFE || u16(32) != 6) return false;
        if (!((version == 3 && shift == 9) || (version == 4 && shift == 12))) return false;
        sectorSize_ = 1 << shift;
        if (file_.size() < sectorSize_) return false;
        sectorCount_ = uint32_t((file_.size() - sectorSize_) / sectorSize_);
        fatSectors_ = u32(44);
        return fatSectors_ > 0 && fatSectors_ <= sectorCount_;
    }

    // The FAT sectors listed in the header and the DIFAT chain, all inside
    // the file, exactly as many as the header says.
    bool readFat() {
        std::vector<uint32_t> sectors;
        for (int i = 0; i < kHeaderFatEntries && sectors.size() < fatSectors_; ++i)
            sectors.push_back(u32(76 + 4 * i));
        const uint32_t perDifat = uint32_t(sectorSize_ / 4) - 1;
        uint32_t difat = u32(68);
        for (uint32_t n = u32(72); n > 0 && sectors.size() < fatSectors_; --n) {
            if (!inFile(difat)) return false;
            const qint64 at = sectorOffset(difat);
            for (uint32_t i = 0; i < perDifat && sectors.size() < fatSectors_; ++i)
                sectors.push_back(u32(at + 4 * i));
            difat = u32(at + 4 * perDifat);
        }
        if (sectors.size() != fatSectors_) return false;
        const uint32_t perFat = uint32_t(sectorSize_ / 4);
        fat_.reserve(size_t(fatSectors_) * perFat);
        for (uint32_t s : sectors) {
            if (!inFile(s)) return false;
            for (uint32_t i = 0; i < perFat; ++i) fat_.push_back(u32(sectorOffset(s) + 4 * i));
        }
        return true;
    }

    // The sectors of the chain from `start`; false when it leaves the file or
    // loops (a chain never holds more sectors than the file).
    bool chain(uint32_t start, std::vector<uint32_t>& out) const {
        out.clear();
        for (uint32_t s = start; s != kEndOfChain;) {
            if (!inFile(s) || s >= fat_.size() || out.size() >= sectorCount_) return false;
            out.push_back(s);
            s = fat_[s];
        }
        return true;
    }

    bool readDirectory() {
        if (!chain(u32(48), directory_) || directory_.empty()) return false;
        entryCount_ = uint32_t(directory_.size() * (sectorSize_ / kEntrySize));
        return true;
    }

    qint64 entryOffset(uint32_t entry) const {
        const uint32_t perSector = uint32_t(sectorSize_ / kEntrySize);
        return sectorOffset(directory_[entry / perSector]) + (entry % perSector) * kEntrySize;
    }

    bool entries() {
        for (uint32_t e = 0; e < entryCount_; ++e)
            if (!entry(e)) return false;
        return rootSeen_;
    }

    bool link(uint32_t id) const { return id == kNoEntry || id < entryCount_; }

    bool entry(uint32_t e) {
        const qint64 at = entryOffset(e);
        const uint8_t type = uint8_t(file_[at + 66]);
        if (type == kUnused) return true;
        if (type != kStorage && type != kStream && type != kRoot) return false;
        if ((type == kRoot) != (e == 0)) return false;
        const uint16_t nameBytes = u16(at + 64);
        if (nameBytes > 64 || nameBytes % 2 != 0) return false;
        if (!link(u32(at + 68)) || !link(u32(at + 72)) || !link(u32(at + 76))) return false;
        if (type == kStorage) return true;
        const uint32_t start = u32(at + 116);
        const quint64 size = quint64(u32(at + 120));
        if (type == kRoot) {
            rootSeen_ = true;
            miniStreamSize_ = size;
        }
        if (type == kStream && size < kMiniStreamCutoff) {
            // In the mini stream: checked once the mini FAT is read.
            miniEntries_.push_back({start, size});
            return true;
        }
        return streamFits(start, size);
    }

    // A stream's chain lies in the file and is long enough for its size.
    bool streamFits(uint32_t start, quint64 size) const {
        if (size == 0) return start == kEndOfChain || start == kFreeSector || inFile(start);
        std::vector<uint32_t> sectors;
        return chain(start, sectors) && quint64(sectors.size()) * sectorSize_ >= size;
    }

    bool miniFat() const {
        if (miniEntries_.empty()) return true;
        std::vector<uint32_t> miniFatSectors;
        if (!chain(u32(60), miniFatSectors)) return false;
        const quint64 miniSectors = miniStreamSize_ / kMiniSectorSize;
        const std::vector<uint32_t> miniFat = readMiniFat();
        for (const auto& [start, size] : miniEntries_) {
            // Mini sectors until the size is covered; the end of the chain
            // before that reads as a sector outside the mini stream.
            quint64 covered = 0;
            for (uint32_t s = start; covered < size; s = miniFat[s], covered += kMiniSectorSize)
                if (s >= miniSectors || s >= miniFat.size()) return false;
        }
        return true;
    }

    QByteArrayView file_;
    int sectorSize_ = 0;
    uint32_t sectorCount_ = 0;
    uint32_t fatSectors_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> directory_;
    uint32_t entryCount_ = 0;
    bool rootSeen_ = false;
    quint64 miniStreamSize_ = 0;
    std::vector<std::pair<uint32_t, quint64>> miniEntries_;
};

}  // namespace

bool CompoundFileIsSound(QByteArrayView file) {
    return Checker(file).run();
}

QByteArray CompoundFileStream(QByteArrayView file, QStringView name) {
    Checker checker(file);
    return checker.run() ? checker.stream(name) : QByteArray();
}

}  // namespace platform
