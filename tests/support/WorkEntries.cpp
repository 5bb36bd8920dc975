/*
 * Lists hidden files in a folder matching the journal name pattern.
 */
#include "support/WorkEntries.h"

#include <QDir>

QStringList workEntries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".telcompanion-work.*")},
                                  QDir::Files | QDir::Hidden);
}
