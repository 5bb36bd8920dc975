#pragma once
// The program's one settings object over the global settings file (beside the
// program) and the per-user settings file (in the user's folder). Folders end
// with "/" so that names are appended directly.
#include <QString>
#include <QStringList>

#include "core/RecordTypes.h"

namespace platform {
class ProfileFile;
}

class TParamL {
public:
    // Reads the global file, then the per-user file of the last user.
    TParamL();
    // Writes both files back without ever throwing; call Save and
    // SaveUserConfig first where a failure can be shown.
    ~TParamL();
    TParamL(const TParamL&) = delete;
    TParamL& operator=(const TParamL&) = delete;

    // Raise AppException "打开参数文件出错!", followed by the file and the
    // cause, when a file cannot be read or written.
    void Load();
    void Save();
    void LoadUserConfig();
    void SaveUserConfig();

    // Saves the outgoing user's file, stores the trimmed name and loads the
    // incoming user's file.
    void SetUserName(const QString& name);
    QString GetUserName() const { return UserName; }
    void ResetTelephoneName();

    // The settings files in use.
    static QString GlobalFilePath();
    QString UserFilePath() const;

    // Empty while DataDirProblem is set: no data folder is in use then.
    QString DataDir;
    // Why the data folder named in the global file cannot be used, as the
    // message that tells the user; empty when it can. While it is set no
    // folder of the data folder is read or written and the global file is
    // left as the user wrote it.
    QString DataDirProblem;
    QString TempDir;
    QString WorkDir;
    QString PortName;
    QString AppName;

    // Caption records, one per record type.
    CARDGROUP CardGroupLabel;
    BUSINESSCARD BusinessCardLabel;
    DEPARTMENT DepartmentLabel;
    STAFF StaffCardLabel;
    RESGROUP ResGroupLabel;
    RESMEMBER ResRecordLabel;
    RECGROUP RecordGroupLabel;
    RECMEMBER RecMemberLabel;
    LOCALREC LocalRecLabel;
    THJLGROUP ThjlGroupLabel;
    THJLMEMBER ThjlMemberLabel;
    ABOUTLOOK OutlookLabel;
    ABFOXMAIL FoxmailLabel;

    QString TelephoneName;
    QString UserName;

private:
    struct SettingValue {
        QString section;
        QString key;
        QString value;
    };
    // What Save and SaveUserConfig write, in their order.
    QList<SettingValue> globalValues() const;
    QList<SettingValue> userValues() const;
    // A key is written back only where the program changed its value since
    // the file was read or last written, or where the file lacks it: a value
    // another editor changed meanwhile stays, and so does every other line.
    static void writeChanged(platform::ProfileFile& file, const QList<SettingValue>& now,
                             const QList<SettingValue>& before);
    QList<SettingValue> globalRead_;
    QList<SettingValue> userRead_;

    // A settings file that is no regular file is neither read nor written:
    // its settings take their defaults and the user is told once, by name.
    // True for such a file.
    bool leftAsItIs(const QString& path);
    QStringList oddFiles_;
};

// A name that names one folder directly inside its parent: not empty, not
// "." or "..", without path separators or control characters.
bool IsSingleFolderName(const QString& name);

// Why the folder a settings file names as the data folder cannot hold the
// users' data: it must be an absolute path without control characters, an
// existing, writable folder, and not the file system's root. Empty when it
// can.
QString DataFolderDefect(const QString& folder);

// The process-wide settings object; the main window creates and frees it.
extern TParamL* ParamL;
