#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/SpeexToWav.h"
#include "platform/WavFile.h"
#include "support/FullDisk.h"
#include "support/SpeexFiles.h"

namespace {

std::vector<short> samplesOf(const platform::WavAudio& wav) {
    const auto* data = reinterpret_cast<const short*>(wav.samples.constData());
    return std::vector<short>(data, data + wav.samples.size() / 2);
}

struct ToneCase {
    const char* name;
    SpeexTone tone;
    double minSnrDb;
};
void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeexToneTest : public ::testing::TestWithParam<ToneCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(SpeexToneTest, DecodesToTheToneAtTheHeadersRate) {
    const SpeexTone& tone = GetParam().tone;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav");
    ASSERT_TRUE(writeBytes(spx, encodeSpeex(tone)));
    ASSERT_TRUE(platform::SpeexToWav(spx, wav));
    platform::WavAudio audio;
    ASSERT_TRUE(platform::ReadWav(wav, audio));
    EXPECT_EQ(audio.sampleRate, speexRate(tone.mode));
    EXPECT_EQ(audio.channels, tone.channels);
    EXPECT_EQ(audio.bitsPerSample, 16);
    // Whole frames: at most one frame (20 ms) longer than the tone.
    EXPECT_GE(audio.durationMs(), tone.ms);
    EXPECT_LE(audio.durationMs(), tone.ms + 20);
    const std::vector<short> original = toneSamples(tone);
    for (int c = 0; c < tone.channels; ++c)
        EXPECT_GT(snrDb(original, samplesOf(audio), tone.channels, c), GetParam().minSnrDb)
            << "channel " << c;
    EXPECT_FALSE(QFile::exists(wav + ".part"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SpeexToneTest,
                         ::testing::Values(ToneCase{"Narrowband", {0, 1, 1000, 440.0, 8}, 8.0},
                                           ToneCase{"Wideband", {1, 1, 1000, 440.0, 8}, 8.0},
                                           ToneCase{"UltraWideband", {2, 1, 1000, 440.0, 8}, 8.0},
                                           ToneCase{
                                               "NarrowbandStereo", {0, 2, 1000, 440.0, 8}, 5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Recordings made by the reference encoder, each beside the samples the
// reference decoder writes for it (tests/platform/data/speex).
struct ReferenceCase {
    const char* name;
    int rate;
    int channels;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

QString referenceFile(const char* name, const char* extension) {
    return QStringLiteral(TC_SOURCE_DIR "/tests/platform/data/speex/%1.%2").arg(name, extension);
}

class SpeexReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(SpeexReferenceTest, WritesExactlyTheReferenceDecodersSamples) {
    const ReferenceCase& c = GetParam();
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    ASSERT_TRUE(platform::SpeexToWav(referenceFile(c.name, "spx"), wav));
    platform::WavAudio audio;
    ASSERT_TRUE(platform::ReadWav(wav, audio));
    EXPECT_EQ(audio.sampleRate, c.rate);
    EXPECT_EQ(audio.channels, c.channels);
    QFile reference(referenceFile(c.name, "raw"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const QByteArray expected = reference.readAll();
    ASSERT_EQ(audio.samples.size(), expected.size());
    // The first differing sample, so a shift shows as one.
    qsizetype at = 0;
    while (at < expected.size() && audio.samples[at] == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "first difference at sample " << at / 2;
}

INSTANTIATE_TEST_SUITE_P(Recordings, SpeexReferenceTest,
                         ::testing::Values(ReferenceCase{"narrowband", 8000, 1},
                                           ReferenceCase{"wideband", 16000, 1},
                                           ReferenceCase{"ultra_wideband", 32000, 1},
                                           ReferenceCase{"narrowband_vbr", 8000, 1},
                                           ReferenceCase{"narrowband_stereo", 8000, 2},
                                           ReferenceCase{"wideband_frames", 16000, 1},
                                           ReferenceCase{"narrowband_skeleton", 8000, 1},
                                           ReferenceCase{"narrowband_chained", 8000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The length of the Ogg page at `at`; its checksum made again after a change.
int resealPage(QByteArray& bytes, int at) {
    const int segments = quint8(bytes[at + 26]);
    int bodyBytes = 0;
    for (int i = 0; i < segments; ++i) bodyBytes += quint8(bytes[at + 27 + i]);
    auto* start = reinterpret_cast<unsigned char*>(bytes.data()) + at;
    ogg_page page{start, 27 + segments, start + 27 + segments, bodyBytes};
    ogg_page_checksum_set(&page);
    return 27 + segments + bodyBytes;
}

// The header's count of extra header packets set to the largest it can
// hold: every packet after the header then counts as a header, and nothing
// is audio.
TEST(SpeexToWavTest, TheLargestCountOfExtraHeadersLeavesNoAudio) {
    QByteArray bytes = readFile(referenceFile("narrowband", "spx"));
    const int body = 27 + quint8(bytes[26]);
    ASSERT_EQ(bytes.mid(body, 8), QByteArray("Speex   "));
    qToLittleEndian<qint32>(0x7fffffff, bytes.data() + body + 68);  // extra_headers
    resealPage(bytes, 0);
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav");
    ASSERT_TRUE(writeBytes(spx, bytes));
    ASSERT_TRUE(platform::SpeexToWav(spx, wav));
    platform::WavAudio audio;
    ASSERT_TRUE(platform::ReadWav(wav, audio));
    EXPECT_EQ(audio.frameCount(), 0);
}

// A conversion asked to stop ends at once, as a failure that leaves no file;
// until then it tells how much of the source it has read.
TEST(SpeexToWavTest, AStopEndsItWithoutAFileAndTheProgressRisesToTheSize) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav");
    ASSERT_TRUE(writeBytes(spx, encodeSpeex({0, 1, 60000, 440.0, 8})));
    const qint64 size = QFileInfo(spx).size();
    std::atomic<bool> stop{false};
    QList<qint64> reads;
    platform::SpeexProgress progress{&stop, [&](qint64 read, qint64 total) {
                                         EXPECT_EQ(total, size);
                                         reads << read;
                                     }};
    ASSERT_TRUE(platform::SpeexToWav(spx, wav, progress));
    ASSERT_GE(reads.size(), 2);
    EXPECT_TRUE(std::is_sorted(reads.begin(), reads.end()));
    EXPECT_EQ(reads.last(), size);
    ASSERT_TRUE(QFile::remove(wav));
    progress.read = [&](qint64, qint64) { stop = true; };
    EXPECT_FALSE(platform::SpeexToWav(spx, wav, progress));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.spx"});
}

// Files that must not convert: what they hold, and the old target that must stay.
struct BadCase {
    const char* name;
    QByteArray (*bytes)();
};
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray truncated() {
    const QByteArray whole = encodeSpeex({0, 1, 2000, 300.0, 8});
    return whole.left(whole.size() * 2 / 3);
}
QByteArray notOgg() {
    return QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(200, 'x');
}
QByteArray oggNotSpeex() {
    // A Speex file whose header packet lost its signature.
    QByteArray bytes = encodeSpeex({0, 1, 200, 300.0, 8});
    const int at = bytes.indexOf("Speex   ");
    bytes.replace(at, 8, "Vorbis  ");
    return bytes;
}
QByteArray chainedBeforeItsLastPage() {
    // The first of two chained recordings lost its last page's mark: a new
    // stream begins under its serial number before it ended.
    QByteArray bytes = readFile(referenceFile("narrowband_chained", "spx"));
    int at = 0;
    for (int page = 0; page < 2; ++page) at += resealPage(bytes, at);
    bytes[at + 5] = char(bytes[at + 5] & ~0x04);
    resealPage(bytes, at);
    return bytes;
}
QByteArray empty() {
    return QByteArray();
}

class SpeexRefusalTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(SpeexRefusalTest, FailsAndLeavesTheTargetAsItWas) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("bad.spx"), wav = dir.filePath("old.wav");
    ASSERT_TRUE(writeBytes(spx, GetParam().bytes()));
    ASSERT_TRUE(writeBytes(wav, "old bytes"));
    EXPECT_FALSE(platform::SpeexToWav(spx, wav));
    QFile old(wav);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old bytes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeexRefusalTest,
    ::testing::Values(BadCase{"Truncated", truncated}, BadCase{"NotOgg", notOgg},
                      BadCase{"OggNotSpeex", oggNotSpeex},
                      BadCase{"ChainedBeforeItsLastPage", chainedBeforeItsLastPage},
                      BadCase{"Empty", empty}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeexToWavTest, AMissingSourceOrAnUnwritableTargetFails) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx");
    EXPECT_FALSE(platform::SpeexToWav(dir.filePath("none.spx"), dir.filePath("a.wav")));
    ASSERT_TRUE(writeBytes(spx, encodeSpeex({})));
    EXPECT_FALSE(platform::SpeexToWav(spx, dir.filePath("no/such/folder/a.wav")));
}

// The converted file is made new beside its target, so the full disk is a
// real one: no link can stand in for the file.
TEST(SpeexToWavTest, AFullDiskLeavesNoFile) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx");
    ASSERT_TRUE(writeBytes(spx, encodeSpeex({})));
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    disk.leaveRoom(4096);
    const QString target = disk.file("full.wav");
    EXPECT_FALSE(platform::SpeexToWav(spx, target));
    disk.makeRoom();
    EXPECT_EQ(disk.entries(), QStringList());
}

}  // namespace
