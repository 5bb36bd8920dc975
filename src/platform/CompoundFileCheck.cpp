#include "platform/CompoundFileCheck.h"

#include <QtEndian>

namespace platform {

namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int kHeaderSize = 512;
constexpr int kHeaderFatEntries = 109;
constexpr int kEntrySize = 128;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr quint64 kMiniStreamCutoff = 4096;
constexpr int kMiniSectorSize = 64;
// How many sectors pass between two turns of the window.
constexpr qint64 kSectorsPerTurn = 16384;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

quint64 sectorsFor(quint64 size, int sectorSize) {
    return (size + quint64(sectorSize) - 1) / quint64(sectorSize);
}

}  // namespace

CompoundFileCheck::CompoundFileCheck(QByteArrayView file, const std::function<void()>& turn)
    : file_(file), turn_(turn) {
    sound_ = run();
    turn_ = nullptr;
}

bool CompoundFileCheck::run() {
    return header() && readFat() && readDirectory() && readMiniFat() && miniStreams();
}

uint32_t CompoundFileCheck::u32(qint64 at) const {
    return qFromLittleEndian<uint32_t>(file_.data() + at);
}
uint16_t CompoundFileCheck::u16(qint64 at) const {
    return qFromLittleEndian<uint16_t>(file_.data() + at);
}

// A sector of the file's structure, read whole: the bytes a cut last sector
// lacks read as zeros.
const char* CompoundFileCheck::sectorData(uint32_t sector) {
    const qint64 at = sectorOffset(sector);
    if (at + sectorSize_ <= file_.size()) return file_.data() + at;
    cutShort_ = true;
    if (tail_.isEmpty()) {
        tail_ = file_.sliced(at).toByteArray();
        tail_.append(QByteArray(sectorSize_ - tail_.size(), '\0'));
    }
    return tail_.constData();
}

void CompoundFileCheck::step() {
    if (++visited_ % kSectorsPerTurn == 0 && turn_) turn_();
}

// Marks the sector as taken by the chain being followed; false when it lies
// outside the file or another chain (or this one, looping) took it already.
bool CompoundFileCheck::claim(uint32_t sector) {
    if (sector >= sectorCount_ || owned_[sector]) return false;
    owned_[sector] = 1;
    step();
    return true;
}

bool CompoundFileCheck::header() {
    if (file_.size() < kHeaderSize || file_.first(8) != QByteArrayView(kSignature, 8)) return false;
    const uint16_t version = u16(26);
    const uint16_t shift = u16(30);
    if (u16(28) != 0xFFFE || u16(32) != 6) return false;
    if (!((version == 3 && shift == 9) || (version == 4 && shift == 12))) return false;
    sectorSize_ = 1 << shift;
    if (file_.size() <= sectorSize_) return false;
    // The last sector may be cut: it still counts, as far as it goes.
    sectorCount_ = uint32_t(sectorsFor(quint64(file_.size() - sectorSize_), sectorSize_));
    owned_.assign(sectorCount_, 0);
    fatSectors_ = u32(44);
    return fatSectors_ > 0 && fatSectors_ <= sectorCount_;
}

// The FAT sectors listed in the header and the DIFAT chain, all whole in the
// file, exactly as many as the header says.
bool CompoundFileCheck::readFat() {
    std::vector<uint32_t> sectors;
    for (int i = 0; i < kHeaderFatEntries && sectors.size() < fatSectors_; ++i)
        sectors.push_back(u32(76 + 4 * i));
    const uint32_t perDifat = uint32_t(sectorSize_ / 4) - 1;
    uint32_t difat = u32(68);
    for (uint32_t n = u32(72); n > 0 && sectors.size() < fatSectors_; --n) {
        if (!claim(difat)) return false;
        const char* at = sectorData(difat);
        for (uint32_t i = 0; i < perDifat && sectors.size() < fatSectors_; ++i)
            sectors.push_back(qFromLittleEndian<uint32_t>(at + 4 * i));
        difat = qFromLittleEndian<uint32_t>(at + 4 * perDifat);
    }
    if (sectors.size() != fatSectors_) return false;
    const uint32_t perFat = uint32_t(sectorSize_ / 4);
    fat_.resize(size_t(fatSectors_) * perFat);
    for (size_t k = 0; k < sectors.size(); ++k) {
        const uint32_t s = sectors[k];
        if (!claim(s)) return false;
        qFromLittleEndian<uint32_t>(sectorData(s), perFat, fat_.data() + k * perFat);
    }
    return true;
}

// Follows the chain from `start`, claiming each sector: `sectors` of them
// when given (a stream's size), else up to its end. The sectors go to `out`
// when given.
bool CompoundFileCheck::followChain(uint32_t start, quint64 sectors, std::vector<uint32_t>* out) {
    const bool toEnd = sectors == 0;
    uint32_t s = start;
    for (quint64 n = 0; toEnd ? s != kEndOfChain : n < sectors; ++n) {
        // A stream that runs on past the end of the file was cut with it:
        // what the file holds of it is read.
        if (!toEnd && s >= sectorCount_ && s < fat_.size()) {
            cutShort_ = true;
            return true;
        }
        if (s >= fat_.size() || !claim(s)) return false;
        if (sectorOffset(s) + sectorSize_ > file_.size()) cutShort_ = true;
        if (out) out->push_back(s);
        s = fat_[s];
    }
    return true;
}

const char* CompoundFileCheck::entryData(uint32_t entry) {
    const uint32_t perSector = uint32_t(sectorSize_ / kEntrySize);
    return sectorData(directory_[entry / perSector]) + (entry % perSector) * kEntrySize;
}

bool CompoundFileCheck::readDirectory() {
    if (!followChain(u32(48), 0, &directory_) || directory_.empty()) return false;
    entryCount_ = uint32_t(directory_.size() * size_t(sectorSize_ / kEntrySize));
    for (uint32_t e = 0; e < entryCount_; ++e)
        if (!entry(e)) return false;
    return rootSeen_;
}

bool CompoundFileCheck::entry(uint32_t e) {
    const char* at = entryData(e);
    const auto u16 = [](const char* p) { return qFromLittleEndian<uint16_t>(p); };
    const auto u32 = [](const char* p) { return qFromLittleEndian<uint32_t>(p); };
    const uint8_t type = uint8_t(at[66]);
    if (type == kUnused) return true;
    if (type != kStorage && type != kStream && type != kRoot) return false;
    if ((type == kRoot) != (e == 0)) return false;
    const uint16_t nameBytes = u16(at + 64);
    if (nameBytes > 64 || nameBytes % 2 != 0) return false;
    const auto link = [this](uint32_t id) { return id == kNoEntry || id < entryCount_; };
    if (!link(u32(at + 68)) || !link(u32(at + 72)) || !link(u32(at + 76))) return false;
    if (type == kStorage) return true;
    const uint32_t start = u32(at + 116);
    const quint64 size = quint64(u32(at + 120));
    if (type == kRoot) {
        rootSeen_ = true;
        miniStreamStart_ = start;
        miniStreamSize_ = size;
        return followChain(start, sectorsFor(size, sectorSize_), nullptr);
    }
    Stream stream;
    for (int i = 0; i + 1 < nameBytes; i += 2) {
        const QChar c(u16(at + i));
        if (c.isNull()) break;
        stream.name.append(c);
    }
    stream.start = start;
    stream.size = size;
    streams_.push_back(stream);
    // A small stream lies in the mini stream: checked once the mini FAT is read.
    if (size < kMiniStreamCutoff)
        return size > 0 || start == kEndOfChain || start == kFreeSector || start < sectorCount_;
    return followChain(start, sectorsFor(size, sectorSize_), nullptr);
}

bool CompoundFileCheck::readMiniFat() {
    bool anyMini = false;
    for (const Stream& s : streams_)
        anyMini = anyMini || (s.size > 0 && s.size < kMiniStreamCutoff);
    if (!anyMini) return true;
    std::vector<uint32_t> sectors;
    if (!followChain(u32(60), 0, &sectors) || sectors.empty()) return false;
    const uint32_t perSector = uint32_t(sectorSize_ / 4);
    miniFat_.resize(sectors.size() * perSector);
    for (size_t k = 0; k < sectors.size(); ++k)
        qFromLittleEndian<uint32_t>(sectorData(sectors[k]), perSector,
                                    miniFat_.data() + k * perSector);
    return true;
}

// Each small stream's mini sectors lie in the mini stream, none taken twice.
bool CompoundFileCheck::miniStreams() {
    if (miniFat_.empty()) return true;
    const quint64 miniSectors = miniStreamSize_ / kMiniSectorSize;
    std::vector<uint8_t> taken(size_t(qMin<quint64>(miniSectors, miniFat_.size())), 0);
    for (const Stream& stream : streams_) {
        if (stream.size == 0 || stream.size >= kMiniStreamCutoff) continue;
        uint32_t s = stream.start;
        for (quint64 covered = 0; covered < stream.size; covered += kMiniSectorSize) {
            if (s >= taken.size() || taken[s]) return false;
            taken[s] = 1;
            step();
            s = miniFat_[s];
        }
    }
    return true;
}

bool CompoundFileIsSound(QByteArrayView file) {
    return CompoundFileCheck(file).sound();
}

}  // namespace platform
