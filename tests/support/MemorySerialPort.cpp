/*
 * Backs the in-memory port with a shared MemoryPortState. Reads take bytes from the front of
 * input, and writes append one entry each to writes. The counters show how often the program read,
 * found nothing, or purged. Because the state is shared, the test keeps its handle after the port
 * is handed to the program.
 */
#include "support/MemorySerialPort.h"

#include <algorithm>
#include <cstring>

QByteArray MemoryPortState::written() const {
    QByteArray all;
    for (const QByteArray& w : writes) all += w;
    return all;
}

int MemorySerialPort::read(uint8_t* buffer, int count) {
    ++state_->reads;
    // A hung-up port answers -1 before any input is taken, but the read still counts.
    if (state_->hungUp) return -1;
    int n = std::min<int>(count, int(state_->input.size()));
    if (n <= 0) {
        ++state_->emptyReads;
        return 0;
    }
    std::memcpy(buffer, state_->input.constData(), size_t(n));
    state_->input.remove(0, n);
    return n;
}

int MemorySerialPort::write(const uint8_t* buffer, int count) {
    // With failWritesFrom 2, the first two writes are recorded; from the third on, each returns 0
    // and records nothing.
    if (state_->failWritesFrom >= 0 && state_->writes.size() >= state_->failWritesFrom) return 0;
    state_->writes.append(QByteArray(reinterpret_cast<const char*>(buffer), count));
    return count;
}

int MemorySerialPort::queuedCount() {
    return int(state_->input.size());
}

uint32_t MemorySerialPort::lineErrors() {
    // Line errors are reported once and then reset, so the next call sees only new ones.
    uint32_t e = state_->pendingLineErrors;
    state_->pendingLineErrors = 0;
    return e;
}

bool MemorySerialPort::purgeInput() {
    ++state_->purges;
    state_->input.clear();
    return true;
}

bool MemorySerialPort::close() {
    state_->closed = true;
    return true;
}

QByteArray hexBytes(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper();
}

QByteArray bytesFromHex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex));
}
