/*
 * Gives a test its own program folder: the temporary directory is set as the program folder until
 * destruction, which also restores the current directory saved at construction.
 */
#include "support/TempProgramFolder.h"

#include <QFile>

#include "platform/ProgramFolder.h"

QString templateDatabasePath() { return QStringLiteral(TC_DEFAULT_DB); }

TempProgramFolder::TempProgramFolder(bool withTemplate) : savedCurrentDir_(QDir::currentPath()) {
    platform::ProgramFolder::setForTesting(dir_.path());
    if (withTemplate) copyTemplate(platform::kTemplateDbName);
}

TempProgramFolder::~TempProgramFolder() {
    // Opening a database changes the current directory; put it back.
    QDir::setCurrent(savedCurrentDir_);
    platform::ProgramFolder::setForTesting(QString());
}

QString TempProgramFolder::copyTemplate(const QString& name) const {
    const QString target = dir_.filePath(name);
    // Removed first since QFile::copy does not overwrite; permissions are then set so the owner
    // can write the copy.
    QFile::remove(target);
    QFile::copy(templateDatabasePath(), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    return target;
}
