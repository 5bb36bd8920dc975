#pragma once
// The program's one settings object over the global settings file (beside the
// program) and the per-user settings file (in the user's folder). Folders end
// with "/" so that names are appended directly.
#include <QString>

#include "core/RecordTypes.h"

class TParamL {
public:
    // Reads the global file, then the per-user file of the last user.
    TParamL();
    // Writes both files back without ever throwing; call Save and
    // SaveUserConfig first where a failure can be shown.
    ~TParamL();
    TParamL(const TParamL&) = delete;
    TParamL& operator=(const TParamL&) = delete;

    // Raise AppException "打开参数文件出错!" when a file cannot be read or written.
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

    QString DataDir;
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
};

// A name that names one folder directly inside its parent: not empty, not
// "." or "..", without path separators or control characters.
bool IsSingleFolderName(const QString& name);

// The process-wide settings object; the main window creates and frees it.
extern TParamL* ParamL;
