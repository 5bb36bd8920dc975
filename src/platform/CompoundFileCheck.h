#pragma once
// A structural check of a compound file before a library parses it: the
// workbook reader trusts the header and the directory it finds, and reads
// past its buffers on a file whose directory is garbage. The check follows
// every chain the reader will follow and answers false for anything that
// points outside the file, loops, or lies about its own size.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace platform {

bool CompoundFileIsSound(QByteArrayView file);

// The content of the stream of that name in a sound compound file; empty
// when the file is not sound, has no such stream, or keeps it in the mini
// stream (under 4,096 bytes).
QByteArray CompoundFileStream(QByteArrayView file, QStringView name);

}  // namespace platform
