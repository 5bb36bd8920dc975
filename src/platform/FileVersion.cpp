#include "platform/FileVersion.h"

#include <QFileInfo>

#include "platform/ProgramFolder.h"

namespace platform {

QString GetFileVersionText(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() !=
                              QFileInfo(ProgramFolder::programFile()).canonicalFilePath())
        return QString();
    return QStringLiteral("%1.%2.%3 (Build %4)")
        .arg(TC_VERSION_MAJOR)
        .arg(TC_VERSION_MINOR)
        .arg(TC_VERSION_PATCH)
        .arg(TC_VERSION_TWEAK);
}

}  // namespace platform
