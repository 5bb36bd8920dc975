#pragma once
// Points "beside the program" at a fresh temporary folder for one test, with
// the template database copied in, and restores the real folder afterwards.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withTemplate = true);
    ~TempProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Copies the template database to a new file in the folder; answers its path.
    QString copyTemplate(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString savedCurrentDir_;
};

// The template database made by the build.
QString templateDatabasePath();
