#pragma once
// The link to the telephone's USB serial port, as a small interface so that the
// frame protocol can be driven over a termios device, a pseudo-terminal or a
// scripted port in memory.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

struct SerialSettings {
    int32_t inputQueueSize = 5000;
    int32_t outputQueueSize = 5000;
    int32_t baudRate = 115200;
    int32_t byteSize = 8;
    int32_t parity = 0;    // 0 none
    int32_t stopBits = 0;  // 0 one stop bit
};

// Bits of the line-error mask.
enum SerialLineError : uint32_t {
    kLineFrameError = 0x1,
    kLineOverrun = 0x2,
    kLineParityError = 0x4,
    kLineBreak = 0x8,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Answers what is queued, up to count; with nothing queued waits a short
    // while (the read wait) for the first byte and answers 0 if none comes.
    // A hang-up of the other side or a device error answers -1.
    virtual int read(uint8_t* buffer, int count) = 0;
    // One write of at most a small piece; answers the bytes written before the
    // write deadline passed, or -1 on an error.
    virtual int write(const uint8_t* buffer, int count) = 0;
    // Bytes waiting to be read, or -1 when the count cannot be had.
    virtual int queuedCount() = 0;
    // The line errors flagged since the last call (the flags are cleared).
    virtual uint32_t lineErrors() = 0;
    // Drops the queued input.
    virtual bool purgeInput() = 0;
    virtual bool close() = 0;
    // True once the other side hung up or the device went away.
    virtual bool hungUp() const = 0;
};

// Opens a serial device for exclusive use: raw 8N1 at the given rate, no flow
// control, DTR and RTS held off. Answers nullptr when the device cannot be
// opened or is in use. A name without "/" is looked up under /dev.
std::unique_ptr<SerialPort> openSerialPort(const QString& portName, const SerialSettings& settings);

// The device path a port name stands for.
QString serialDevicePath(const QString& portName);

// How long a read waits for a first byte (10 ms), and how long one write may
// block (5000 ms). Tests shorten the read wait to keep silences short.
int serialReadWaitMs();
int serialWriteDeadlineMs();
void setSerialReadWaitForTesting(int milliseconds);  // 0 or less restores the default

}  // namespace platform
