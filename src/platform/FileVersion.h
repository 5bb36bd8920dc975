#pragma once
#include <QString>

namespace platform {

// The version of a program file as "major.minor.release (Build N)". Our
// program's own version is compiled in; any other file has none, which
// gives the empty text.
QString GetFileVersionText(const QString& path);

// The text form of a four-part version: "1.0.5 (Build 234)".
QString VersionText(int major, int minor, int release, int build);

}  // namespace platform
