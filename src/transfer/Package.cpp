/*
 * Wraps one owned serial port and the telephone's flag-delimited frames. ReceiveFrame waits for an
 * opening flag and collects bytes up to the closing one, then copies what lies between them into
 * content_. Callers then call Unescape before VerifyChecksum, the Is checks and BlockData, which
 * all read content_ in place. The send methods build flag-bounded frames and pass them to Write.
 * SendStop sets stopped_, after which SendFrame refuses to send.
 */
#include "transfer/Package.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "core/AppException.h"
#include "platform/AnsiText.h"

namespace {
// Write passes at most this many bytes to each port write; one short piece fails the whole call
// with -1, and pieces already sent stay sent.
constexpr int kWritePiece = 32;
// Holds the opening flag, the command, the path and the closing flag, so the path may take at most
// 97 bytes.
constexpr int kRequestBuffer = 100;
const char* const kReadFailed = "从智能电话读取数据出错!";
}  // namespace

Package::Package(const QString& portName, int32_t inQueue, int32_t outQueue, int32_t baudRate,
                 int32_t byteSize, int32_t parity, int32_t stopBits) {
    ok_ = OpenPort(portName, {inQueue, outQueue, baudRate, byteSize, parity, stopBits});
}

Package::Package(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {
    ok_ = port_ != nullptr;
}

Package::~Package() {
    ClosePort();
}

bool Package::OpenPort(const QString& portName, const platform::SerialSettings& settings) {
    port_ = platform::openSerialPort(portName, settings);
    return port_ != nullptr;
}

bool Package::ClosePort() {
    if (!port_) return false;
    // The port is released even when close fails; the result only reports the close.
    bool closed = port_->close();
    port_.reset();
    return closed;
}

int Package::Read(uint8_t* buffer, int count) {
    return port_ ? port_->read(buffer, count) : -1;
}

int Package::Write(const uint8_t* buffer, int count) {
    if (!port_ || count < 0) return -1;
    // For example, a count of 70 is sent as pieces of 32, 32 and 6; a count of 0 sends nothing and
    // returns 0.
    for (int done = 0; done < count; done += kWritePiece) {
        int piece = std::min(kWritePiece, count - done);
        if (port_->write(buffer + done, piece) != piece) return -1;
    }
    return count;
}

int Package::InQueueCount() {
    if (!port_) return -1;
    // Any line error turns the count into -1, which collectFrame treats as an unknown count.
    if (port_->lineErrors() != 0) return -1;
    return port_->queuedCount();
}

uint32_t Package::LineErrors() {
    return port_ ? port_->lineErrors() : 0;
}

bool Package::PurgeInput() {
    return port_ && port_->purgeInput();
}

int Package::DrainInput() {
    int queued = InQueueCount();
    if (queued <= 0) return 0;
    std::array<uint8_t, frame::kFrameBuffer> scratch;
    // A single read of at most one frame buffer; it returns the bytes dropped, or 0 when there was
    // nothing or the read failed.
    int n = Read(scratch.data(), std::min(queued, frame::kFrameBuffer));
    return std::max(n, 0);
}

int Package::ReceiveFrame() {
    try {
        // Reset first, so that a frame that never starts leaves no earlier content for the Is
        // checks.
        contentLength_ = 0;
        uint8_t first = 0;
        if (waitForFirstByte(&first) <= 0) return 0;
        // A stray first byte is dropped and reported as no frame; the next call tries again.
        if (first != frame::kFlag) return 0;
        return collectFrame();
    } catch (const AppException&) {
        throw;
    } catch (const std::exception&) {
        throw AppException(2, QString::fromUtf8(kReadFailed));
    }
}

// Answers 1 with the byte, or 0 after a failed read or the silence rule.
int Package::waitForFirstByte(uint8_t* byte) {
    // Counts consecutive empty reads; with kSilentReads at 101, the 101st empty read drains the
    // input and sends a NAK.
    for (int empty = 0;;) {
        int n = Read(byte, 1);
        if (n > 0) return 1;
        if (n < 0) return 0;
        LineErrors();
        if (++empty >= kSilentReads) {
            DrainInput();
            SendNak();
            return 0;
        }
    }
}

// Reads after the opening flag up to the closing one. A read that finds
// nothing waits for the next byte; only a gap of kFrameGapMs breaks the frame,
// so a frame that arrives in pieces is not taken for a broken one.
int Package::collectFrame() {
    using Clock = std::chrono::steady_clock;
    // The opening flag stays at index 0, so the content always starts at index 1.
    buffer_[0] = frame::kFlag;
    int position = 1;
    auto lastByte = Clock::now();
    while (position < frame::kFrameBuffer) {
        const int room = frame::kFrameBuffer - position;
        int queued = InQueueCount();
        // For example, 300 queued bytes with 4999 free asks for 300, 0 queued still asks for 1 so
        // the read can wait, and -1 asks for all the room.
        int want = queued < 0 ? room : std::clamp(queued, 1, room);
        int n = Read(buffer_.data() + position, want);
        if (n < 0) {
            contentLength_ = -1;
            return -1;
        }
        if (n == 0) {
            // The gap is measured from the last byte that arrived, not from the start of the
            // frame.
            if (Clock::now() - lastByte >= std::chrono::milliseconds(kFrameGapMs)) {
                contentLength_ = -1;
                return -1;
            }
            continue;
        }
        lastByte = Clock::now();
        // Only the bytes just read are scanned. With the closing flag at index 4, the content is
        // indexes 1 to 3, so the length is 3.
        for (int i = position; i < position + n; ++i) {
            if (buffer_[i] != frame::kFlag) continue;
            contentLength_ = i - 1;
            std::memcpy(content_.data(), buffer_.data() + 1, static_cast<size_t>(contentLength_));
            return contentLength_;
        }
        position += n;
    }
    // No closing flag within the bound: the rest is left for later calls.
    contentLength_ = 0;
    return 0;
}

int Package::Unescape() {
    int out = 0;
    for (int in = 0; in < contentLength_; ++in) {
        uint8_t b = content_[in];
        // An escape byte and its follower become one byte, e.g. 7D 5E becomes 7E; an escape that
        // is the last byte is kept as it is.
        if (b == frame::kEscape && in + 1 < contentLength_) b = content_[++in] ^ frame::kEscapeXor;
        content_[out++] = b;
    }
    // A broken frame keeps its -1; out never passes in, so unescaping in place is sound.
    if (contentLength_ > 0) contentLength_ = out;
    return contentLength_;
}

bool Package::IsDataBlock() const {
    return contentLength_ > 0 &&
           (content_[0] == frame::kFirstBlock || content_[0] == frame::kNextBlock);
}

// The telephone sums its bytes as signed values; that is the rule checked here.
bool Package::VerifyChecksum() const {
    if (contentLength_ <= 0) return false;
    // A first block needs 9 bytes (type, 4 header bytes, 4 checksum bytes); any other frame needs
    // 5.
    const int minimum = content_[0] == frame::kFirstBlock
                            ? 1 + frame::kHeaderSize + frame::kChecksumSize
                            : 1 + frame::kChecksumSize;
    if (contentLength_ < minimum) return false;
    const int sumAt = contentLength_ - frame::kChecksumSize;
    // The checksum is the last 4 bytes, big-endian. Each earlier byte is subtracted sign-extended,
    // modulo 2^32. For example, content 04 FF sums to 4 + (-1) = 3, so the checksum must be 00 00
    // 00 03.
    uint32_t value = (uint32_t(content_[sumAt]) << 24) | (uint32_t(content_[sumAt + 1]) << 16) |
                     (uint32_t(content_[sumAt + 2]) << 8) | uint32_t(content_[sumAt + 3]);
    for (int i = 0; i < sumAt; ++i)
        value -= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(content_[i])));
    return value == 0;
}

const uint8_t* Package::BlockData() const {
    // Nothing is checked here; BlockDataLength returns 0 for anything that is not a data block.
    return content_.data() + (content_[0] == frame::kFirstBlock ? 1 + frame::kHeaderSize : 1);
}

int Package::BlockDataLength() const {
    if (!IsDataBlock()) return 0;
    const int overhead = content_[0] == frame::kFirstBlock
                             ? 1 + frame::kHeaderSize + frame::kChecksumSize
                             : 1 + frame::kChecksumSize;
    // For example, a next block of 105 bytes carries 100 data bytes.
    return std::max(contentLength_ - overhead, 0);
}

int Package::SendFrame(const uint8_t* content, int length) {
    // The length limit keeps both flags within buffer_ (4998 + 2 = 5000). The content is sent as
    // given, with no escaping here.
    if (stopped_ || content == nullptr || length < 1 || length > frame::kMaxContent) return -1;
    buffer_[0] = frame::kFlag;
    std::memcpy(buffer_.data() + 1, content, static_cast<size_t>(length));
    buffer_[length + 1] = frame::kFlag;
    return Write(buffer_.data(), length + 2);
}

int Package::SendStop() {
    // stopped_ is set even when the write fails. Only SendFrame checks it, so one-byte commands
    // still go out afterwards.
    int written = sendCommand(frame::kStop);
    stopped_ = true;
    return written;
}

int Package::sendCommand(uint8_t code) {
    const uint8_t bytes[3] = {frame::kFlag, code, frame::kFlag};
    return Write(bytes, 3);
}

// A path holding the flag byte would end the request early, so it is refused
// like a path that is too long.
int Package::SendFileRequest(const QString& remotePath) {
    const QByteArray path = platform::toAnsi(remotePath);
    // 97 path bytes plus flag, command and flag fill the 100-byte request exactly.
    if (path.size() > kRequestBuffer - 3 || path.contains(char(frame::kFlag))) return -1;
    std::array<uint8_t, kRequestBuffer> request{};
    request[0] = frame::kFlag;
    request[1] = frame::kFileRequest;
    std::memcpy(request.data() + 2, path.constData(), static_cast<size_t>(path.size()));
    request[path.size() + 2] = frame::kFlag;
    return Write(request.data(), int(path.size()) + 3);
}
