// The frame decoder of the serial link and the framed-file reader: hostile
// bytes never make a frame longer than its bound, and what the frame writer
// makes of any file reads back byte for byte through both readers.
#include <QBuffer>
#include <QList>

#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "transfer/FilePackage.h"
#include "transfer/FrameWriter.h"
#include "transfer/Package.h"

namespace {

// The telephone's side in memory. Once everything was read the line is
// hung up, so a frame cut off by the end answers at once instead of after
// the real gap.
class BytesPort : public platform::SerialPort {
public:
    explicit BytesPort(QByteArray input) : input_(std::move(input)) {}
    int read(uint8_t* buffer, int count) override {
        if (input_.isEmpty()) return -1;
        const int n = std::min<int>(count, int(input_.size()));
        std::memcpy(buffer, input_.constData(), size_t(n));
        input_.remove(0, n);
        return n;
    }
    int write(const uint8_t*, int count) override { return count; }
    int queuedCount() override { return int(input_.size()); }
    uint32_t lineErrors() override { return 0; }
    bool purgeInput() override {
        input_.clear();
        return true;
    }
    bool close() override { return true; }
    bool hungUp() const override { return input_.isEmpty(); }

private:
    QByteArray input_;
};

// Every frame the decoder takes from the bytes keeps to the bounds; answers
// the unescaped content of each frame, in order. (Bytes that arrive in one
// read after a closing flag are dropped, as on the line.)
QList<QByteArray> decodeAll(const QByteArray& wire) {
    Package link(std::make_unique<BytesPort>(wire));
    QList<QByteArray> frames;
    for (qsizetype guard = 0; guard <= wire.size() && !link.LinkLost(); ++guard) {
        const int length = link.ReceiveFrame();
        FUZZ_CHECK(length <= frame::kMaxContent);
        if (length < 1) continue;
        const int unescaped = link.Unescape();
        FUZZ_CHECK(unescaped >= 1 && unescaped <= length);
        if (link.VerifyChecksum() && link.IsDataBlock())
            FUZZ_CHECK(link.BlockDataLength() >= 0 && link.BlockDataLength() <= unescaped);
        frames << QByteArray(reinterpret_cast<const char*>(link.content()), unescaped);
    }
    return frames;
}

// The data bytes of one of the writer's frames, unescaped: after the type
// (and the first frame's header), before the checksum, which the writer
// makes as the unsigned sum of the bytes before it.
QByteArray writtenData(const QByteArray& content, bool first) {
    const int head = first ? 1 + frame::kHeaderSize : 1;
    FUZZ_CHECK(content.size() >= head + frame::kChecksumSize);
    uint32_t sum = 0;
    for (qsizetype i = 0; i < content.size() - frame::kChecksumSize; ++i)
        sum += uint8_t(content[i]);
    uint32_t stored = 0;
    for (qsizetype i = content.size() - frame::kChecksumSize; i < content.size(); ++i)
        stored = (stored << 8) | uint8_t(content[i]);
    FUZZ_CHECK(stored == sum);
    return content.mid(head, content.size() - head - frame::kChecksumSize);
}

// The frames of a file: each one's stored content, read by the file reader.
QList<QByteArray> readFramedFile(const QString& path) {
    FilePackage package(path);
    QList<QByteArray> frames;
    for (int i = 0; i < package.frameCount(); ++i) {
        const int length = package.ReadFrame();
        FUZZ_CHECK(length <= frame::kMaxContent);
        if (length > 0) FUZZ_CHECK(package.contentLength() == length);
        if (length > 0)
            frames << QByteArray(reinterpret_cast<const char*>(package.content()), length);
    }
    FUZZ_CHECK(package.ReadFrame() == -1 && package.AtEnd());
    return frames;
}

// The writer's frames of data: each between flags, within the bound.
QList<QByteArray> splitFrames(const QByteArray& wire) {
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (at < wire.size()) {
        FUZZ_CHECK(uint8_t(wire[at]) == frame::kFlag);
        const qsizetype close = wire.indexOf(char(frame::kFlag), at + 1);
        FUZZ_CHECK(close > at && close - at - 1 <= frame::kMaxContent);
        frames << wire.mid(at + 1, close - at - 1);
        at = close + 1;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = inputBytes(data, size);
    decodeAll(bytes);
    readFramedFile(fuzzFile("hostile.bin", bytes));

    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const int frames = frame::WriteFrames(source, frame::kCardPackageKind, target);
    const QByteArray wire = target.data();
    const QList<QByteArray> written = splitFrames(wire);
    FUZZ_CHECK(frames == written.size());
    // The telephone takes one frame per reply, so each goes over the line
    // on its own.
    QByteArray received;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QList<QByteArray> one =
            decodeAll(char(frame::kFlag) + written[i] + char(frame::kFlag));
        FUZZ_CHECK(one.size() == 1);
        received += writtenData(one.first(), i == 0);
    }
    FUZZ_CHECK(received == bytes);
    FUZZ_CHECK(readFramedFile(fuzzFile("Rec.bin", wire)) == written);
    return 0;
}
