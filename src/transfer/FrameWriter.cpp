/*
 * Turns a stream into frames. Each frame gets a block head, as much buffered data as fits once
 * escaped, and a four-byte checksum, and the whole frame is escaped between flags. carry holds
 * bytes read but not yet framed, so a shortened block continues in the next frame.
 */
#include "transfer/FrameWriter.h"

#include <QFile>

#include "platform/SafeSave.h"
#include "transfer/Package.h"

namespace frame {

namespace {

int escapedSize(uint8_t b) {
    return (b == kFlag || b == kEscape) ? 2 : 1;
}

// How many of the next bytes fit in a frame whose escaped content already
// holds used bytes, leaving room for the escaped checksum.
int fittingCount(const QByteArray& data, int used) {
    // Each checksum byte may escape to two bytes, so twice its size is kept back. A flag or escape
    // byte in the data costs two bytes of room.
    int room = kMaxContent - used - 2 * kChecksumSize;
    int count = 0;
    for (char c : data) {
        room -= escapedSize(uint8_t(c));
        if (room < 0) break;
        ++count;
    }
    return count;
}

}  // namespace

void AppendEscaped(QByteArray& out, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == kFlag || bytes[i] == kEscape) {
            out.append(char(kEscape));
            out.append(char(bytes[i] ^ kEscapeXor));
        } else {
            out.append(char(bytes[i]));
        }
    }
}

int WriteFrames(QIODevice& source, uint8_t kind, QIODevice& target) {
    // Counted from the current position, so only the unread rest is framed. For a size of 4000,
    // the head bytes are 4000>>9 = 7 and (4000>>1)&0xFF = 208.
    const qint64 size = source.size() - source.pos();
    QByteArray carry;  // bytes read but not yet framed
    bool sourceAtEnd = false;
    int frames = 0;
    int lastTaken = 0;
    do {
        QByteArray content;
        if (frames == 0) {
            content.append(char(kFirstBlock));
            content.append(char(kind));
            content.append(char(0xFF));
            content.append(char((size >> 9) & 0xFF));
            content.append(char((size >> 1) & 0xFF));
        } else {
            content.append(char(kNextBlock));
        }
        // Tops carry up to one block. A read shorter than asked for marks the source's end.
        if (carry.size() < kBlockData && !sourceAtEnd) {
            QByteArray more = source.read(kBlockData - carry.size());
            sourceAtEnd = more.size() < kBlockData - carry.size();
            carry.append(more);
        }
        QByteArray escapedHead;
        AppendEscaped(escapedHead, reinterpret_cast<const uint8_t*>(content.constData()),
                      int(content.size()));
        // Measured against the escaped head, so the escaped head, data and checksum together stay
        // within kMaxContent.
        lastTaken = fittingCount(carry.left(kBlockData), int(escapedHead.size()));
        content.append(carry.left(lastTaken));
        carry.remove(0, lastTaken);

        // The checksum is the byte sum of head and data, appended high byte first, and escaped
        // together with them.
        uint32_t sum = 0;
        for (char c : content) sum += uint8_t(c);
        for (int shift = 24; shift >= 0; shift -= 8) content.append(char((sum >> shift) & 0xFF));

        QByteArray wire;
        wire.append(char(kFlag));
        AppendEscaped(wire, reinterpret_cast<const uint8_t*>(content.constData()),
                      int(content.size()));
        wire.append(char(kFlag));
        // Frames written before a short write stay in target; the caller sees -1.
        if (target.write(wire) != wire.size()) return -1;
        ++frames;
        // A full block leaves the source's end unseen, so one empty block
        // follows it, as the telephone has always received.
    } while (!carry.isEmpty() || !sourceAtEnd || lastTaken == kBlockData);
    return frames;
}

int WriteFramedFile(const QString& sourcePath, uint8_t kind, const QString& targetPath) {
    QFile source(sourcePath);
    platform::SafeSave target(targetPath);
    if (!source.open(QIODevice::ReadOnly) || !target.open()) return -1;
    const int frames = WriteFrames(source, kind, target);
    // commit runs only after every frame was written.
    return frames >= 0 && target.commit() ? frames : -1;
}

}  // namespace frame
