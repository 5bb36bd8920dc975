#pragma once
// A structural check of a compound file before its streams are read: it
// follows every chain a reader will follow and answers false for anything
// that points outside the file, loops, or lies about its own size.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace platform {

bool CompoundFileIsSound(QByteArrayView file);

// The content of the stream of that name in a sound compound file (from the
// mini stream when under 4,096 bytes); empty when the file is not sound or
// has no such stream.
QByteArray CompoundFileStream(QByteArrayView file, QStringView name);

}  // namespace platform
