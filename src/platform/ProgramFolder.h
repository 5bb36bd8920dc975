#pragma once
// Everything "beside the program" is found through here: the settings file,
// the log, the template database, the users database and the data folder.
// Tests point it at a temporary folder.
#include <QString>

namespace platform {

// Fixed names of files and folders.
inline constexpr const char* kTemplateDbName = "DefaultDb";
inline constexpr const char* kUsersDbName = "userdb";
inline constexpr const char* kDataFolderName = "user";
inline constexpr const char* kCacheFolderName = "Temp";
inline constexpr const char* kRecordFolderName = "record";
inline constexpr const char* kReceivedDbName = "Rec.bin";

// Every file and folder the program makes for itself beside the user's files
// starts with this: no user would choose such a name, and one without it is
// never taken for the program's.
inline constexpr const char* kHiddenPrefix = ".telcompanion-";
QString HiddenName(const QString& name);
bool IsHiddenName(const QString& fileName);

// Joins a folder and a name with one "/" between them, however the folder
// ends, and cleans the result: a ".." in name leads out of the folder, so a
// name from outside the program is checked first (IsPlainRelative).
QString JoinPath(const QString& folder, const QString& name);
// A folder as the program keeps it: cleaned, ending with one "/" (empty
// stays empty), so that names joined to it land inside it.
QString FolderPath(const QString& folder);
// Whether anything holds the name at path: a file, a folder, or a link,
// even one that leads nowhere.
bool NameTaken(const QString& path);

// True when name, in any letter case, is a folder the program keeps in the
// data folder for itself (the shared cache folder): such a name can never be
// a user's folder.
bool IsReservedDataFolderName(const QString& name);

class ProgramFolder {
public:
    // The folder of the program file, without a trailing "/".
    static QString path();
    // The program file's name without its extension ("telcompanion").
    static QString programName();
    // The program file's full path.
    static QString programFile();
    // A file beside the program.
    static QString filePath(const QString& name);
    // The program file's path with its extension replaced ("ini", "log", "chm").
    static QString withExtension(const QString& extension);

    // For tests: use this folder and program name instead of the real ones;
    // an empty folder restores the real ones.
    static void setForTesting(const QString& folder, const QString& programName = "telcompanion");
};

}  // namespace platform
