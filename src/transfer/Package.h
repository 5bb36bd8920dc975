#pragma once
// The serial link to the telephone and its frame protocol: one-byte command
// frames from the PC, one-byte replies from the telephone, and escaped data
// frames with a 32-bit checksum that carry a file block by block.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/SerialPort.h"

namespace frame {
inline constexpr uint8_t kFlag = 0x7E;
inline constexpr uint8_t kEscape = 0x7D;
inline constexpr uint8_t kEscapeXor = 0x20;
// Escaped content between the flags never passes this, so that a frame with
// both flags fits in 5000 bytes.
inline constexpr int kMaxContent = 4998;
inline constexpr int kFrameBuffer = 5000;

inline constexpr uint8_t kEnd = 0x05;
inline constexpr uint8_t kStop = 0x06;
inline constexpr uint8_t kFileRequest = 0x14;
inline constexpr uint8_t kAck = 0x17;
inline constexpr uint8_t kDatabaseRequest = 0x18;
inline constexpr uint8_t kUploadStart = 0x19;
inline constexpr uint8_t kNak = 0x1F;
inline constexpr uint8_t kStart = 0x20;

inline constexpr uint8_t kReady = 0x02;
inline constexpr uint8_t kFirstBlock = 0x03;
inline constexpr uint8_t kNextBlock = 0x04;
inline constexpr uint8_t kEndOfFile = 0x05;
inline constexpr uint8_t kFileAccepted = 0x14;
inline constexpr uint8_t kDatabaseStart = 0x15;
inline constexpr uint8_t kSkip = 0x21;

// Header bytes after the type of a first block; then the checksum's 4 bytes.
inline constexpr int kHeaderSize = 4;
inline constexpr int kChecksumSize = 4;
}  // namespace frame

class Package {
public:
    // Opens and configures the port; ok() tells whether it worked.
    Package(const QString& portName, int32_t inQueue, int32_t outQueue, int32_t baudRate,
            int32_t byteSize, int32_t parity, int32_t stopBits);
    // Over a port that is already open (or none, which leaves ok() false).
    explicit Package(std::unique_ptr<platform::SerialPort> port);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool OpenPort(const QString& portName, const platform::SerialSettings& settings);
    bool ClosePort();

    int Read(uint8_t* buffer, int count);
    int Write(const uint8_t* buffer, int count);
    int InQueueCount();
    uint32_t LineErrors();
    bool PurgeInput();
    int DrainInput();

    // One frame from the telephone: its content length, 0 for none, -1 when a
    // frame broke off. After a second of silence asks for a resend.
    int ReceiveFrame();
    int Unescape();
    bool VerifyChecksum() const;
    // Sends already escaped content between two flags; refused after a stop.
    int SendFrame(const uint8_t* content, int length);

    bool IsReady() const { return isOneByte(frame::kReady); }
    bool IsDataBlock() const;
    bool IsEndOfFile() const { return isOneByte(frame::kEndOfFile); }
    bool IsStop() const { return isOneByte(frame::kStop); }
    bool IsFileAccepted() const {
        return contentLength_ > 0 && content_[0] == frame::kFileAccepted;
    }
    bool IsDatabaseStart() const { return isOneByte(frame::kDatabaseStart); }
    bool IsNak() const { return isOneByte(frame::kNak); }
    bool IsSkip() const { return isOneByte(frame::kSkip); }

    int SendEnd() { return sendCommand(frame::kEnd); }
    int SendStop();
    int SendAck() { return sendCommand(frame::kAck); }
    int SendDatabaseRequest() { return sendCommand(frame::kDatabaseRequest); }
    int SendUploadStart() { return sendCommand(frame::kUploadStart); }
    int SendNak() { return sendCommand(frame::kNak); }
    int SendStart() { return sendCommand(frame::kStart); }
    int SendFileRequest(const QString& remotePath);

    bool ok() const { return ok_; }
    bool stopped() const { return stopped_; }
    // True once the other side hung up: the link is gone for good.
    bool LinkLost() const { return port_ && port_->hungUp(); }
    const uint8_t* content() const { return content_.data(); }
    int contentLength() const { return contentLength_; }
    // The data bytes of an unescaped, checked data block (after type and header).
    const uint8_t* BlockData() const;
    int BlockDataLength() const;

    // Empty reads in a row that count as silence, and the gap inside a frame
    // after which the frame counts as broken off.
    static constexpr int kSilentReads = 101;
    static constexpr int kFrameGapMs = 100;

private:
    bool isOneByte(uint8_t code) const { return contentLength_ == 1 && content_[0] == code; }
    int sendCommand(uint8_t code);
    int waitForFirstByte(uint8_t* byte);
    int collectFrame();

    std::unique_ptr<platform::SerialPort> port_;
    bool ok_ = false;
    bool stopped_ = false;
    std::array<uint8_t, frame::kFrameBuffer> buffer_{};
    std::array<uint8_t, frame::kFrameBuffer> content_{};
    int contentLength_ = 0;
};
