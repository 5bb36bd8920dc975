#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

INSTANTIATE_TEST_SUITE_P(Files, SpeexRefusalTest,
                         ::testing::Values(BadCase{"Truncated", truncated},
                                           BadCase{"NotOgg", notOgg},
                                           BadCase{"OggNotSpeex", oggNotSpeex},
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
