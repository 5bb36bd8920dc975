#pragma once
// A structural check of a compound file before its streams are read. It
// walks the file once: every sector belongs to at most one chain (the FAT,
// the DIFAT, the directory, the mini FAT or one stream), each chain is
// followed once and only as far as its stream's size needs, and a sector met
// twice ends the check, so a loop or chains sharing sectors cost no more than
// the file's length. Anything that points outside the file, loops, shares
// sectors or lies about its own size makes the file unsound.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class CompoundFileCheck {
public:
    // `turn` (may be empty) runs now and then while a large file is walked;
    // it may raise to stop the check.
    explicit CompoundFileCheck(QByteArrayView file, const std::function<void()>& turn = {});

    bool sound() const { return sound_; }
    // A file whose last sector is cut: a stream in it comes out short.
    bool cutShort() const { return cutShort_; }
    // The work done: every sector and mini sector the chains passed.
    qint64 sectorsVisited() const { return visited_; }

    struct Stream {
        QString name;
        uint32_t start = 0;
        quint64 size = 0;
    };
    // What a reader of a sound file needs.
    QByteArrayView file() const { return file_; }
    int sectorSize() const { return sectorSize_; }
    const std::vector<uint32_t>& fat() const { return fat_; }
    const std::vector<uint32_t>& miniFat() const { return miniFat_; }
    uint32_t miniStreamStart() const { return miniStreamStart_; }
    quint64 miniStreamSize() const { return miniStreamSize_; }
    const std::vector<Stream>& streams() const { return streams_; }
    qint64 sectorOffset(uint32_t sector) const { return (qint64(sector) + 1) * sectorSize_; }

private:
    bool run();
    bool header();
    bool readFat();
    bool readDirectory();
    bool entry(uint32_t e);
    bool readMiniFat();
    bool miniStreams();
    bool claim(uint32_t sector);
    const char* sectorData(uint32_t sector);
    bool followChain(uint32_t start, quint64 sectors, std::vector<uint32_t>* out);
    uint32_t u32(qint64 at) const;
    uint16_t u16(qint64 at) const;
    const char* entryData(uint32_t entry);
    void step();

    QByteArrayView file_;
    std::function<void()> turn_;
    bool sound_ = false;
    bool cutShort_ = false;
    qint64 visited_ = 0;
    int sectorSize_ = 0;
    uint32_t sectorCount_ = 0;
    uint32_t fatSectors_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<uint8_t> owned_;
    QByteArray tail_;  // a cut last sector, filled up with zeros
    std::vector<uint32_t> directory_;
    uint32_t entryCount_ = 0;
    bool rootSeen_ = false;
    uint32_t miniStreamStart_ = 0;
    quint64 miniStreamSize_ = 0;
    std::vector<uint32_t> miniFat_;
    std::vector<Stream> streams_;
};

// True when the file passes the check.
bool CompoundFileIsSound(QByteArrayView file);

}  // namespace platform
