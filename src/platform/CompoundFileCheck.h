#pragma once
// A structural check of a compound file before a library parses it: the
// workbook reader trusts the header and the directory it finds, and reads
// past its buffers on a file whose directory is garbage. The check follows
// every chain the reader will follow and answers false for anything that
// points outside the file, loops, or lies about its own size.
#include <QByteArrayView>

namespace platform {

bool CompoundFileIsSound(QByteArrayView file);

}  // namespace platform
