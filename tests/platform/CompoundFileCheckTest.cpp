// The container check that runs before the workbook library sees a file: a
// sound file passes, and each way of pointing outside the file, looping or
// misstating a size is refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>

#include "platform/CompoundFile.h"
#include "platform/CompoundFileCheck.h"
#include "platform/CompoundFileStream.h"
#include "support/FileBytes.h"
#include "support/XlsFiles.h"

namespace {

constexpr int kSector = 512;

// A compound file of one stream of `size` bytes, as the workbook writer makes it.
QByteArray compoundFile(qint64 size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(platform::WriteCompoundFile(buffer, "Workbook", {QByteArray(size, 'x')}));
    return buffer.data();
}

uint32_t get32(const QByteArray& b, qint64 at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}
void put32(QByteArray& b, qint64 at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}
void put16(QByteArray& b, qint64 at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
qint64 sectorAt(uint32_t sector) {
    return (qint64(sector) + 1) * kSector;
}
// Where directory entry `e` of the first directory sector starts.
qint64 entryAt(const QByteArray& b, int e) {
    return sectorAt(get32(b, 48)) + 128 * e;
}

struct CheckCase {
    const char* name;
    std::function<void(QByteArray&)> change;
    bool sound;
};
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CompoundCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CompoundCheck, RefusesWhatPointsOutsideLoopsOrLies) {
    QByteArray file = compoundFile(8192);
    GetParam().change(file);
    EXPECT_EQ(platform::CompoundFileIsSound(file), GetParam().sound);
}

const uint32_t kFar = 0x00FFFFFF;

INSTANTIATE_TEST_SUITE_P(
    Files, CompoundCheck,
    ::testing::Values(
        CheckCase{"AsWritten", [](QByteArray&) {}, true},
        CheckCase{"Empty", [](QByteArray& b) { b.clear(); }, false},
        CheckCase{"Truncated", [](QByteArray& b) { b.truncate(1500); }, false},
        CheckCase{"NoSignature", [](QByteArray& b) { b[0] = 'P'; }, false},
        CheckCase{"WrongByteOrder", [](QByteArray& b) { put16(b, 28, 0xFEFF); }, false},
        CheckCase{"OddSectorShift", [](QByteArray& b) { put16(b, 30, 10); }, false},
        CheckCase{"NoFatSector", [](QByteArray& b) { put32(b, 44, 0); }, false},
        CheckCase{"MoreFatSectorsThanListed", [](QByteArray& b) { put32(b, 44, 3); }, false},
        CheckCase{"FatSectorOutsideTheFile", [](QByteArray& b) { put32(b, 76, kFar); }, false},
        CheckCase{"DirectoryOutsideTheFile", [](QByteArray& b) { put32(b, 48, kFar); }, false},
        CheckCase{"DirectoryChainLoops",
                  [](QByteArray& b) {
                      const uint32_t dir = get32(b, 48);
                      put32(b, sectorAt(get32(b, 76)) + 4 * dir, dir);
                  },
                  false},
        CheckCase{"DirectorySectorOfNoise",
                  [](QByteArray& b) {
                      QRandomGenerator noise(7);
                      const qint64 at = entryAt(b, 0);
                      for (int i = 0; i < kSector; ++i) b[at + i] = char(noise.bounded(256));
                  },
                  false},
        CheckCase{"NameLongerThanItsField", [](QByteArray& b) { put16(b, entryAt(b, 1) + 64, 70); },
                  false},
        CheckCase{"FirstEntryNotTheRoot", [](QByteArray& b) { b[entryAt(b, 0) + 66] = 2; }, false},
        CheckCase{"UnknownEntryType", [](QByteArray& b) { b[entryAt(b, 1) + 66] = 9; }, false},
        CheckCase{"SiblingPastTheEntries",
                  [](QByteArray& b) { put32(b, entryAt(b, 1) + 68, 4000); }, false},
        CheckCase{"StreamStartsOutsideTheFile",
                  [](QByteArray& b) { put32(b, entryAt(b, 1) + 116, kFar); }, false},
        CheckCase{"StreamLongerThanItsChain",
                  [](QByteArray& b) { put32(b, entryAt(b, 1) + 120, 9000); }, false},
        CheckCase{"SmallStreamWithoutMiniStream",
                  [](QByteArray& b) { put32(b, entryAt(b, 1) + 120, 100); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompoundCheck, AFileWhoseFatNeedsDifatSectorsIsSound) {
    // More than 109 FAT sectors of 128 entries each.
    const QByteArray file = compoundFile(qint64(120) * 128 * kSector);
    ASSERT_GT(get32(file, 72), 0u) << "the file has DIFAT sectors";
    EXPECT_TRUE(platform::CompoundFileIsSound(file));
    QByteArray broken = file;
    put32(broken, 68, kFar);  // the first DIFAT sector outside the file
    EXPECT_FALSE(platform::CompoundFileIsSound(broken));
}

// An office suite keeps a workbook stream under 4,096 bytes in the mini
// stream: it is read from there, mini sector by mini sector.
TEST(CompoundCheck, ASmallStreamIsReadFromTheMiniStream) {
    const QByteArray file = readFileBytes(workbookFixture("empty_text.xls"));
    const qint64 entry = entryAt(file, 1);
    ASSERT_LT(get32(file, entry + 120), 4096u) << "the workbook lies in the mini stream";
    const QByteArray stream = platform::CompoundFileStream(file, u"Workbook");
    ASSERT_EQ(stream.size(), qsizetype(get32(file, entry + 120)));
    EXPECT_EQ(qFromLittleEndian<uint16_t>(stream.constData()), 0x0809);  // BOF
    // Its first mini sector pointing past the mini stream.
    QByteArray broken = file;
    put32(broken, entry + 116, 100000);
    EXPECT_TRUE(platform::CompoundFileStream(broken, u"Workbook").isEmpty());
}

// Thousands of entries claiming one long chain: the check refuses the file
// after passing each sector once, not once per entry.
TEST(CompoundCheck, EntriesSharingOneChainCostOnePassOverTheFile) {
    const int entries = 2000;
    const int chain = 4000;
    const QByteArray file = sharedChainCompoundFile(entries, chain);
    const qint64 sectors = file.size() / kSector - 1;
    const platform::CompoundFileCheck check(file);
    EXPECT_FALSE(check.sound());
    EXPECT_LE(check.sectorsVisited(), sectors);
    // One entry alone on the chain is a sound file, passed once as well.
    const platform::CompoundFileCheck single(sharedChainCompoundFile(1, chain));
    EXPECT_TRUE(single.sound());
    EXPECT_LE(single.sectorsVisited(), chain + 64);
}

// A stream whose chain runs back into itself is followed only as far as its
// size needs, and a chain that passes a sector twice within it is refused.
TEST(CompoundCheck, AChainIsFollowedOnlyToItsStreamsSize) {
    QByteArray file = sharedChainCompoundFile(1, 40);
    const qint64 entry = entryAt(file, 1);
    const uint32_t first = get32(file, entry + 116);
    const qint64 fat = sectorAt(get32(file, 76));
    // The chain's last sector leads back to its first.
    put32(file, fat + 4 * (first + 39), first);
    const platform::CompoundFileCheck looping(file);
    EXPECT_TRUE(looping.sound()) << "the size ends the walk before the loop";
    EXPECT_LE(looping.sectorsVisited(), 40 + 8);
    put32(file, entry + 120, 41 * kSector);
    EXPECT_FALSE(platform::CompoundFileCheck(file).sound()) << "the loop within the size";
}

}  // namespace
