#pragma once
// A serial port in memory: the test queues what the telephone "sent" and reads
// back every platform write the program made, piece by piece.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <memory>

#include "platform/SerialPort.h"

struct MemoryPortState {
    QByteArray input;          // bytes waiting to be read
    QList<QByteArray> writes;  // each platform write, in order
    int reads = 0;             // read calls
    int emptyReads = 0;        // read calls that found nothing
    int purges = 0;
    uint32_t pendingLineErrors = 0;
    int failWritesFrom = -1;  // writes from this index on write nothing
    bool hungUp = false;
    bool closed = false;

    QByteArray written() const;  // all writes joined
};

class MemorySerialPort : public platform::SerialPort {
public:
    explicit MemorySerialPort(std::shared_ptr<MemoryPortState> state) : state_(std::move(state)) {}
    int read(uint8_t* buffer, int count) override;
    int write(const uint8_t* buffer, int count) override;
    int queuedCount() override;
    uint32_t lineErrors() override;
    bool purgeInput() override;
    bool close() override;
    bool hungUp() const override { return state_->hungUp; }

private:
    std::shared_ptr<MemoryPortState> state_;
};

// Bytes written as hex text ("7E 05 7E"), to make failures readable.
QByteArray hexBytes(const QByteArray& bytes);
QByteArray bytesFromHex(const char* hex);
