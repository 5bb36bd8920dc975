#pragma once
// Writes a file as the data frames the telephone takes: a first block with the
// package kind and size, further blocks of up to 4000 data bytes, each with
// its checksum, escaped and between flags, back to back.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace frame {

inline constexpr uint8_t kCardPackageKind = 0x11;
inline constexpr int kBlockData = 4000;

// Appends the escaped form of bytes to out.
void AppendEscaped(QByteArray& out, const uint8_t* bytes, int count);

// Writes the frames of source to target; answers the number of frames, or -1
// when writing fails. A block whose escaped form would not fit in one frame
// is shortened and the rest goes on in the next frame.
int WriteFrames(QIODevice& source, uint8_t kind, QIODevice& target);

// Writes the framed package file of the file at sourcePath to targetPath,
// replacing an existing one through SafeSave. Answers the number of frames,
// or -1 when either file cannot be opened or the writing fails; an older
// target then stays as it was.
int WriteFramedFile(const QString& sourcePath, uint8_t kind, const QString& targetPath);

}  // namespace frame
