/*
 * Turns a recording path from the telephone or a stored list into a path below the recording
 * folder, and refuses any path whose parts could lead outside that folder. LocalRecordingPath
 * joins the path from RelativeRecordingPath to the folder, cleans the result and checks a second
 * time that it stays inside the folder. The file also splits stored call lists and builds names
 * for converted copies.
 */
#include "core/RecordingPaths.h"

#include <QDir>

#include "platform/Deleter.h"

namespace {

// Plain names below the folder (the one form the program keeps paths in),
// none holding a backslash or a control character.
bool isSafeRelative(const QString& relative) {
    if (!platform::IsPlainRelative(relative)) return false;
    for (const QChar c : relative)
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

}  // namespace

QString RelativeRecordingPath(const QString& path) {
    QString relative = path;
    bool dropped = false;
    // The first matching prefix wins, and each folder ends in a slash, so
    // "/mnt/mmc/record/a/b.amr" gives "a/b.amr".
    for (const char* folder : kTelephoneRecordFolders) {
        if (path.startsWith(QLatin1String(folder))) {
            relative = path.mid(int(qstrlen(folder)));
            dropped = true;
            break;
        }
    }
    // Only when no telephone folder matched: "/x/y.amr" becomes "x/y.amr", while a relative
    // "x/y.amr" stays as it is.
    if (!dropped && relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
    return isSafeRelative(relative) ? relative : QString();
}

QString LocalRecordingPath(const QString& folder, const QString& path) {
    const QString relative = RelativeRecordingPath(path);
    if (relative.isEmpty()) return {};
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString local = QDir::cleanPath(base + QLatin1Char('/') + relative);
    // An empty answer from RelativeInside refuses the cleaned path.
    if (platform::RelativeInside(base, local).isEmpty()) return {};
    return local;
}

QStringList SplitRecordingList(const QString& list) {
    QStringList names;
    // Splitting on ", " drops the trailing empty part of "a, b, ". Parts of blanks only are
    // dropped too, and the other names are kept untrimmed.
    for (const QString& name : list.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty()) names.append(name);
    return names;
}

QString ConvertedRecordingName(const QString& relative) {
    QString name = relative;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is cut only when the last dot lies after the last slash, so "d.x/f" keeps its
    // whole name.
    if (dot > name.lastIndexOf(QLatin1Char('/'))) name.truncate(dot);
    // '%' is escaped before '/' so that the '%2F' added next is never escaped again: "a/b%.amr"
    // gives "a%2Fb%25.wav".
    name.replace(QLatin1Char('%'), QStringLiteral("%25"));
    name.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return name + QStringLiteral(".wav");
}
