#pragma once
// The files the program keeps for itself: the settings files, the users'
// database and everything else beside the program, the shared cache folder,
// a user's database with its SQLite journal, the user's settings and
// transfer files, and every file below a user's record folder (recordings
// and their converted copies). A file is known by what it is, not by the
// spelling of its path: each name as its disk keeps it (a case-blind disk
// takes any spelling), and a file beside the program by its identity too. The save-as and the
// export ask here before they write; a backup is refused a whole folder that lies in one of
// UserDataFolders, or whose "record" does (backup::RefuseFolder).
#include <QString>
#include <QStringList>

// Whether an existing file at path, or the file a link there leads to, is
// one the program keeps. A name nothing holds is none.
bool IsKeptFile(const QString& path);

// The folders that hold users' data whole: the data folder, and where each
// user's record folder leads when it is a link the user made.
QStringList UserDataFolders();

// The message that refuses a write over such a file, naming it.
QString KeptFileRefusal(const QString& path);

// Shows that message (caption "警告！！！") and answers true when path is a
// kept file; false, with nothing shown, for any other.
bool RefuseKeptFile(const QString& path);
