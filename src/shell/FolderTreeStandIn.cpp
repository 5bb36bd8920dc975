// Until the guarded folder deletion of the views comes, the player's
// temporary folder is removed here, and only inside the data folder.
#include <QDir>
#include <QFileInfo>

#include "core/ParamL.h"
#include "shell/UnitMain.h"

bool TfrmMain::DeleteFolderTree(const QString& path, const QString&) {
    const QString data = ParamL ? QFileInfo(ParamL->DataDir).canonicalFilePath() : QString();
    const QString place = QFileInfo(path).canonicalFilePath();
    if (data.isEmpty() || place.isEmpty() || !place.startsWith(data + QLatin1Char('/')))
        return false;
    return QDir(place).removeRecursively();
}
