#pragma once
// The compound-file container that holds a workbook: 512-byte sectors, a FAT
// (with DIFAT sectors once it outgrows the header's 109 entries), and a
// directory with the root entry and one stream. Streams shorter than 4,096
// bytes would belong in a mini stream, which this writer does not make, so
// the caller pads its stream to that size.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace platform {

inline constexpr qint64 kCompoundMinStreamSize = 4096;
// A stream size must fit the 32-bit size field of a version 3 file.
inline constexpr qint64 kCompoundMaxStreamSize = 0x7FFFFE00;

// Writes a compound file holding one stream, named `streamName`, whose content
// is the pieces one after the other. False when the stream is too short or
// too long, or when the device refuses a write.
bool WriteCompoundFile(QIODevice& device, const QString& streamName,
                       const QList<QByteArray>& streamPieces);

}  // namespace platform
