#pragma once
// The files the program keeps for itself: the settings files, the users'
// database and everything else beside the program, the shared cache folder,
// a user's database with its SQLite journal, the user's settings and
// transfer files, and every file below a user's record folder (recordings
// and their converted copies). No save-as, export, backup or list save
// writes over one of them; every writer asks here before it writes.
#include <QString>

// Whether an existing file at path, or the file a link there leads to, is
// one the program keeps. A name nothing holds is none.
bool IsKeptFile(const QString& path);

// The message that refuses a write over such a file, naming it.
QString KeptFileRefusal(const QString& path);

// Shows that message (caption "警告！！！") and answers true when path is a
// kept file; false, with nothing shown, for any other.
bool RefuseKeptFile(const QString& path);
