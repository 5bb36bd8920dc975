/*
 * Answers a version text only for the running program's own file, built from version numbers fixed
 * at compile time.
 */
#include "platform/FileVersion.h"

#include <QFileInfo>

#include "platform/ProgramFolder.h"

namespace platform {

QString GetFileVersionText(const QString& path) {
    // Both paths are resolved through links and relative parts before comparing, so another name
    // for the program file still matches.
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() !=
                              QFileInfo(ProgramFolder::programFile()).canonicalFilePath())
        return QString();
    return VersionText(TC_VERSION_MAJOR, TC_VERSION_MINOR, TC_VERSION_PATCH, TC_VERSION_TWEAK);
}

QString VersionText(int major, int minor, int release, int build) {
    return QStringLiteral("%1.%2.%3 (Build %4)").arg(major).arg(minor).arg(release).arg(build);
}

}  // namespace platform
