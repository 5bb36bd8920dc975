#pragma once
// Reading one stream out of a compound file that passed its check.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <functional>

namespace platform {

class CompoundFileCheck;

// The content of the stream of that name (its name compared without regard
// to case), from the mini stream when under 4,096 bytes; empty when the
// checked file is not sound or has no such stream. A stream in a file cut
// short comes out as far as the file holds it. `turn` as for the check.
QByteArray CompoundFileStream(const CompoundFileCheck& checked, QStringView name,
                              const std::function<void()>& turn = {});
// The stream's bytes where they lie in the checked file, when its sectors
// follow one another there (as most writers place them) and the file holds
// them whole; an empty view otherwise, and for a stream in the mini stream.
// Reading in place spares a copy of the stream.
QByteArrayView CompoundFileStreamInPlace(const CompoundFileCheck& checked, QStringView name);
// The same for a file not checked yet.
QByteArray CompoundFileStream(QByteArrayView file, QStringView name);

}  // namespace platform
