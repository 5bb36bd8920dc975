/*
 * Tests the WAV reader: ParseWav on bytes built in memory, and WavSamples reading straight from a
 * file on disk. wavBytes builds each file, and extra chunks go before the data chunk so the reader
 * must skip them. Parameterised cases cover the accepted formats, meaning one or two channels at 8
 * or 16 bits, and the refused ones. Further cases check frame rounding on a cut file, offset
 * clamping, and that reading stops at the end of the data chunk.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/WavFile.h"

namespace {

// A WAV file: format fields, then the data bytes; extra chunks go before the data.
QByteArray wavBytes(quint16 format, quint16 channels, quint32 rate, quint16 bits,
                    const QByteArray& data, const QByteArray& extra = QByteArray()) {
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(format, fmt.data());
    qToLittleEndian<quint16>(channels, fmt.data() + 2);
    qToLittleEndian<quint32>(rate, fmt.data() + 4);
    // The byte rate: for example 16000 Hz × 2 channels × 16 bits / 8 = 64000 bytes a second.
    qToLittleEndian<quint32>(rate * channels * bits / 8, fmt.data() + 8);
    // The block size of one frame: 2 channels × 16 bits / 8 = 4 bytes.
    qToLittleEndian<quint16>(quint16(channels * bits / 8), fmt.data() + 12);
    qToLittleEndian<quint16>(bits, fmt.data() + 14);
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray c(id, 4);
        QByteArray size(4, '\0');
        qToLittleEndian<quint32>(quint32(body.size()), size.data());
        // RIFF keeps chunks at even offsets, so an odd body gets one pad byte, while its size
        // field still holds the odd length.
        return c + size + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", fmt) + extra + chunk("data", data);
    QByteArray size(4, '\0');
    // The RIFF size counts everything after its own field, starting at "WAVE".
    qToLittleEndian<quint32>(quint32(body.size()), size.data());
    return QByteArray("RIFF") + size + body;
}

struct GoodCase {
    const char* name;
    quint16 channels;
    quint32 rate;
    quint16 bits;
    int dataBytes;
    qint64 durationMs;
};
// gtest prints the parameter by its name in failure messages instead of dumping its fields.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class WavReadTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(WavReadTest, ReadsFormatAndLength) {
    const GoodCase& c = GetParam();
    platform::WavAudio audio;
    QString error;
    ASSERT_TRUE(
        platform::ParseWav(wavBytes(1, c.channels, c.rate, c.bits, QByteArray(c.dataBytes, '\x01'),
                                    QByteArray("LIST\x03\0\0\0abc\0", 12)),
                           audio, &error))
        << error.toStdString();
    EXPECT_EQ(audio.channels, c.channels);
    EXPECT_EQ(audio.sampleRate, int(c.rate));
    EXPECT_EQ(audio.bitsPerSample, c.bits);
    EXPECT_EQ(audio.durationMs(), c.durationMs);
}

// The duration is the frames divided by the rate. Stereo16 has 32000 bytes / 4 per frame = 8000
// frames, which at 16000 Hz is 500 ms. Stereo8 has 22050 / 2 = 11025 frames at 11025 Hz, which is
// 1000 ms.
INSTANTIATE_TEST_SUITE_P(Formats, WavReadTest,
                         ::testing::Values(GoodCase{"Mono8", 1, 8000, 8, 8000, 1000},
                                           GoodCase{"Mono16", 1, 8000, 16, 16000, 1000},
                                           GoodCase{"Stereo16", 2, 16000, 16, 32000, 500},
                                           GoodCase{"Stereo8", 2, 11025, 8, 22050, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    QByteArray bytes;
};
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class WavRefusalTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(WavRefusalTest, RefusesWithAReason) {
    platform::WavAudio audio;
    QString error;
    EXPECT_FALSE(platform::ParseWav(GetParam().bytes, audio, &error));
    EXPECT_FALSE(error.isEmpty());
}

// NoData keeps 36 bytes: the 12-byte RIFF header plus the 8-byte fmt header and its 16-byte body,
// so no data chunk header remains.
INSTANTIATE_TEST_SUITE_P(
    Files, WavRefusalTest,
    ::testing::Values(BadCase{"Empty", QByteArray()},
                      BadCase{"NotRiff", QByteArray("OggS") + QByteArray(60, '\0')},
                      BadCase{"Compressed", wavBytes(6, 1, 8000, 8, QByteArray(10, 'a'))},
                      BadCase{"ThreeChannels", wavBytes(1, 3, 8000, 16, QByteArray(12, 'a'))},
                      BadCase{"TwentyFourBits", wavBytes(1, 1, 8000, 24, QByteArray(12, 'a'))},
                      BadCase{"ZeroRate", wavBytes(1, 1, 0, 16, QByteArray(12, 'a'))},
                      BadCase{"NoData", wavBytes(1, 1, 8000, 16, QByteArray()).left(36)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavFileTest, ADataChunkCutShortKeepsItsWholeFrames) {
    QByteArray bytes = wavBytes(1, 2, 8000, 16, QByteArray(4000, '\x02'));
    // The file is 44 header bytes plus 4000 data bytes. Chopping 1001 leaves 2999 data bytes,
    // which is 749 whole 4-byte frames, or 2996 bytes.
    bytes.chop(1001);
    platform::WavAudio audio;
    ASSERT_TRUE(platform::ParseWav(bytes, audio));
    EXPECT_EQ(audio.samples.size(), 2996);
    EXPECT_EQ(audio.byteOffset(100), 2996);  // past the end: the end
    // 50 ms at 8000 Hz is 400 frames × 4 = 1600 bytes. 100 ms would be 3200 bytes, which is past
    // the 2996 bytes present.
    EXPECT_EQ(audio.byteOffset(50), 1600);
}

// The player's device reads the samples from the disk as the sink asks: the
// bytes after the data chunk (a trailing chunk) are never played.
TEST(WavFileTest, TheSamplesAreReadFromTheFileAsAskedForAndEndWithTheDataChunk) {
    QByteArray data(3000, '\0');
    // A changing pattern, so a read from most wrong offsets gives different bytes.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    const QByteArray bytes = wavBytes(1, 1, 8000, 16, data, QByteArray("LIST\x02\0\0\0ab", 10)) +
                             QByteArray("junk\x04\0\0\0zzzz", 12);
    QTemporaryDir dir;
    QFile file(dir.filePath("a.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    platform::WavSamples samples;
    platform::WavFormat format;
    ASSERT_TRUE(samples.open(file.fileName(), format));
    // 3000 bytes / 2 per frame = 1500 frames at 8000 Hz = 187.5 ms, rounded down to 187.
    EXPECT_EQ(format.durationMs(), 187);
    EXPECT_EQ(samples.size(), 3000);
    EXPECT_EQ(samples.read(1000), data.left(1000));
    // 150 ms × 8 frames per ms × 2 bytes = 2400. What is left is the last 600 data bytes and none
    // of the trailing chunk.
    ASSERT_TRUE(samples.seek(format.byteOffset(150)));
    EXPECT_EQ(samples.readAll(), data.mid(2400));
    EXPECT_TRUE(samples.atEnd());
    EXPECT_FALSE(samples.open(dir.filePath("none.wav"), format));
    // A failed open leaves the object closed rather than still on the earlier file.
    EXPECT_FALSE(samples.isOpen());
}

}  // namespace
