#pragma once
// The check a database file passes before the program works in it: a file
// that fails is never opened for work and never written to, only named to
// the user and, when the user chooses, set aside under a new name.
#include <QString>

enum class DatabaseFileState {
    Missing,  // no file there: a new one may be made
    Sound,    // opens and passes the quick check
    Damaged,  // there, but does not open, or fails the check
};

// Opens the file on its own connection, checks it and closes it again. The
// quick check reads the whole file; it is left out when the file is still
// exactly as the program left it after a session that began with a passed
// check (see NoteDatabaseSound). With no access library nothing can be
// judged, and the file counts as sound (nothing is opened on it then either).
DatabaseFileState CheckDatabaseFile(const QString& path);

// A note beside the file, written when the program closes a database it
// opened after a passed check and left with no transaction pending: the
// file's size, inode and change time, which anything else that writes to it
// changes. The note is dropped when a session in the file begins, so that a
// session that never ended (a crash) leaves none. False when not written.
bool NoteDatabaseSound(const QString& path);
void ForgetDatabaseSound(const QString& path);

// Renames a damaged file in its own folder to a name that tells it apart
// (its name, ".damaged-", the date and time, and a number when taken),
// never over another file. Answers the new path, empty when it failed.
QString SetDamagedFileAside(const QString& path);
