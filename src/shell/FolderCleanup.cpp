// Emptying the cache folder and deleting folder trees, both kept to the
// folders the program owns.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/ParamL.h"
#include "database/ListFile.h"
#include "platform/Deleter.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"

namespace {

// The names of the files the program writes into the cache folder: the
// lists, the per-item files, the tree texts and the search results, and
// what an interrupted save of one of them left beside it. The cache folder
// may hold files of anyone else; only these go.
bool isCacheFileName(QString name) {
    static const QStringList fixed = {
        QStringLiteral("Groups.lst"),    QStringLiteral("Deps.lst"),
        QStringLiteral("Ress.lst"),      QStringLiteral("Rec.lst"),
        QStringLiteral("Thjl.lst"),      QStringLiteral("TreeView.tmp"),
        QStringLiteral("TreeShape.tmp"), QStringLiteral("card.rst"),
        QStringLiteral("dep.rst"),       QStringLiteral("Record.rst"),
        QStringLiteral("Local.rst"),     QStringLiteral("Thjl.rst")};
    static const QRegularExpression perItem(
        QStringLiteral("^(Grp|Dep|Res|REC|THJL) *[+-]?[0-9]+ *\\.tmp$"));
    // A save's leftover is the target's name, "." and 8 hex digits, ".new".
    if (platform::IsLeftoverTemporary(name)) name = platform::TargetNameOfTemporary(name);
    return fixed.contains(name) || perItem.match(name).hasMatch();
}

// The folder's real place, links resolved; empty when it does not exist.
QString realFolder(const QString& folder) {
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool isInside(const QString& path, const QString& folder, bool orSame) {
    if (folder.isEmpty()) return false;
    return (orSame && path == folder) || !platform::RelativeInside(folder, path).isEmpty();
}

// Where the entry itself lies: its folder's real place and its own name, so
// that a link is judged where it stands, not where it points.
QString realPlaceOf(const QString& path) {
    const QFileInfo info(path);
    const QString parent = realFolder(info.absolutePath());
    if (parent.isEmpty()) return QString();
    return parent == QLatin1String("/") ? parent + info.fileName()
                                        : parent + QLatin1Char('/') + info.fileName();
}

}  // namespace

void TfrmMain::DeleteCacheFiles(const std::function<void()>& betweenFiles) {
    if (CacheDir.isEmpty()) return;
    DropHeldListFiles(CacheDir);
    // A cache folder that is a link would lead the deletion elsewhere.
    QString folder = CacheDir;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (QFileInfo(folder).isSymLink()) return;
    QDir cache(folder);
    const QStringList files =
        cache.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // Files that cannot be deleted (in use) are left without a message.
    for (const QString& name : files) {
        if (!isCacheFileName(name)) continue;
        cache.remove(name);
        if (betweenFiles) betweenFiles();
    }
}

bool TfrmMain::DeleteFolderTree(const QString& path, const QString& chosenFolder) {
    if (path.isEmpty() || QDir::isRelativePath(path)) return false;
    const QString place = realPlaceOf(QDir::cleanPath(path));
    if (place.isEmpty() || place == QLatin1String("/")) return false;
    const QString dataFolder = ParamL ? realFolder(ParamL->DataDir) : QString();
    const QString chosen =
        QDir::isAbsolutePath(chosenFolder) ? realPlaceOf(chosenFolder) : QString();
    if (!isInside(place, dataFolder, false) &&
        !(chosen != QLatin1String("/") && isInside(place, chosen, true)))
        return false;
    const QFileInfo entry(place);
    // A link goes itself: the deleter never follows one.
    if (!entry.isSymLink() && !entry.isDir()) return false;
    // The current folder must not hold on to what is being removed.
    if (isInside(QDir::currentPath(), place, true)) QDir::setCurrent(entry.absolutePath());
    return platform::RemoveTree(place);
}
