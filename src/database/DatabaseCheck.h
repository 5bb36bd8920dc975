#pragma once
// The check a database file passes before the program works in it: a file
// that fails is never opened for work and never written to, only named to
// the user and, when the user chooses, set aside under a new name. The
// check itself never writes: it reads the file as it lies on the disk, and
// where the engine's rollback journal or WAL beside it would be replayed at
// the first open, it replays them into a copy in the temporary folder and
// checks what that gives. Where no copy can be made, it cannot judge.
#include <QString>
#include <QStringList>

enum class DatabaseFileState {
    Missing,   // no file there: a new one may be made
    Sound,     // opens, passes the quick check and holds the template's tables
    Damaged,   // there, but does not open, or fails the check
    Unlike,    // reads whole, but its tables or columns are not the template's
    Unjudged,  // beside a rollback journal or WAL, and no copy to replay it in
};

// What the check found beyond the state, for the messages that name it.
struct DatabaseFindings {
    // The rollback journal or WAL beside the file that its next open would
    // replay; empty when there is none. A Damaged state with one names both:
    // the file together with it fails the check. Missing with one: a new
    // file made there would have it replayed into it.
    QString replayFile;
    // For Unjudged: the temporary folder that could not take the copy.
    QString scratchFolder;
    // For Unlike: what differs from the template, one line each.
    QStringList differences;
};

// Checks the file and answers its state; findings, where given, says what
// was found. The quick check reads the whole file; the file is not even
// opened when it is still exactly as the program left it after a session
// that began with a passed check (see NoteDatabaseSound). With no access
// library nothing is opened or replayed, and the file counts as sound. The
// copy is made only where the one room check finds room for it, in a
// folder of its own that goes on every path; one a killed check left is
// removed by the next check.
DatabaseFileState CheckDatabaseFile(const QString& path, DatabaseFindings* findings = nullptr);

// How the tables and columns of the file at path differ from the template
// database beside the program, one line each ("缺少表：X", "表X缺少列：Y",
// "表X多出列：Z"); empty when alike, or when the template or the file cannot
// be read. Tables of the template only; columns compared by name.
QStringList DifferencesFromTemplate(const QString& path);
// The whole comparison with a model database (the program's own schema, for
// checking the template itself), the file read as it lies: besides the
// above, every table's columns with their types, constraints, keys and
// order ("表X的列Y定义为“…”，应为“…”"), and every table, index, trigger and
// view either lacks or holds otherwise ("多出触发器：T", "多出视图：V",
// "索引I的定义不同").
QStringList DifferencesFromModel(const QString& path, const QString& modelPath);

// The note of a session's end beside the file (see platform::NoteSessionEnd),
// written when the program closes a database it opened after a passed check
// and left with no transaction pending. The note is dropped when a session in
// the file begins, so that a session that never ended (a crash) leaves none.
// False when not written.
bool NoteDatabaseSound(const QString& path);
void ForgetDatabaseSound(const QString& path);

// Renames a damaged file in its own folder to a name that tells it apart
// (its name, ".damaged-", the date and time, and a number when taken),
// never over another file; a rollback journal or WAL beside it goes along
// under the same new name, so that no new file there replays it, and
// replayAside, where given, says where (empty when none went). Answers the
// new path, empty when it failed: then nothing was renamed, unless the file
// could not be put back after its replay file would not go, and stranded,
// where given, names where the file now lies.
QString SetDamagedFileAside(const QString& path, QString* replayAside = nullptr,
                            QString* stranded = nullptr);

// Renames the rollback journal and WAL beside a file that is gone (lost, or
// set aside by a run killed between its two renames) as SetDamagedFileAside
// would, so that a new file made there is not replayed into. Answers their
// new paths (empty when there was none); false when one stays in place.
bool SetOrphanReplayFilesAside(const QString& path, QStringList* aside = nullptr);

// Whether the file exists and this process may not write to it (its mode,
// its owner, a read-only mount), read back from the file system.
bool DatabaseFileReadOnly(const QString& path);
