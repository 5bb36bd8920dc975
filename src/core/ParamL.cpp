/*
 * Loads and saves the program's settings: a global file beside the program and a user file at
 * DataDir/UserName/UserName.ini. Load reads the folders, the user name, the telephone name and the
 * caption records, checks the configured data folder and remembers what it read; LoadUserConfig
 * then reads the user's telephone name. Save and SaveUserConfig write back only the values changed
 * since that read, and are skipped for odd files or while the data folder is unusable. Failures
 * raise AppException at level 1, except for saving the global file, which uses level 2.
 */
#include "core/ParamL.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/AppException.h"
#include "platform/Blanks.h"
#include "platform/FileVersion.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

TParamL* ParamL = nullptr;

namespace {

const char* const kDirectory = "Directory";
const char* const kConfiguration = "Configuration Information";
const char* const kTelephoneNameKey = "Telephone Name";
const char* const kGlobalTelephoneName = "K5100";
const char* const kUserTelephoneName = "K5300";

QString openError(const platform::ProfileFile& file) {
    return QStringLiteral("打开参数文件出错!\n%1\n%2")
        .arg(QDir::toNativeSeparators(file.path()), file.errorText());
}

// The caption keys of a record type in the order the settings file lists
// them: field order, except that the card section has always put the address
// before the post code.
template <class R>
std::vector<FieldDescriptor<R>> captionKeys() {
    // Only fields that carry a key have a caption in the settings file.
    std::vector<FieldDescriptor<R>> keys;
    for (const auto& f : RecordLayout<R>::fields)
        if (f.key) keys.push_back(f);
    if constexpr (std::is_same_v<R, BUSINESSCARD>) {
        const auto post = std::find_if(keys.begin(), keys.end(), [](const auto& f) {
            return f.field == &BUSINESSCARD::PostCode;
        });
        // Swaps PostCode with the keyed field right after it in field order; this needs PostCode
        // to be keyed and not the last key.
        std::iter_swap(post, post + 1);
    }
    return keys;
}

template <class R>
void readCaptions(const platform::ProfileFile& file, R& record) {
    const QString section = QString::fromLatin1(RecordLayout<R>::section);
    // Each caption falls back to the field's built-in caption when the file lacks its key.
    for (const auto& f : captionKeys<R>())
        record.*f.field =
            file.readString(section, QString::fromLatin1(f.key), QString::fromUtf8(f.caption));
}

template <class R, class Values>
void appendCaptions(Values& values, const R& record) {
    const QString section = QString::fromLatin1(RecordLayout<R>::section);
    // Adds one section, key and value per keyed field, in the same order that readCaptions uses.
    for (const auto& f : captionKeys<R>())
        values.append({section, QString::fromLatin1(f.key), record.*f.field});
}

// Opens a settings file, creating it empty first; a file that cannot be
// created reads as empty.
platform::ProfileFile openProfile(const QString& path, int32_t level) {
    platform::ProfileFile::createIfMissing(path);
    platform::ProfileFile file(path);
    // The level lets each caller choose between fatal (1) and error (2) for the same message.
    if (!file.open()) throw AppException(level, openError(file));
    return file;
}

void saveProfile(platform::ProfileFile& file, int32_t level) {
    if (!file.save()) throw AppException(level, openError(file));
}

// The caption sections in the order the settings file lists them.
template <class P, class F>
void forEachCaptionRecord(P& p, F&& f) {
    // This order fixes the order of entries in globalValues, which writeChanged matches index by
    // index against what Load read, so reading and writing must both go through this helper.
    f(p.CardGroupLabel);
    f(p.BusinessCardLabel);
    f(p.DepartmentLabel);
    f(p.StaffCardLabel);
    f(p.ResGroupLabel);
    f(p.ResRecordLabel);
    f(p.OutlookLabel);
    f(p.FoxmailLabel);
    f(p.ThjlGroupLabel);
    f(p.RecordGroupLabel);
}

bool isControl(QChar c) {
    return c.unicode() < 32 || c.unicode() == 127;
}

// Why the data folder of the settings file cannot be used, as the message
// names it; empty when it can. The default beside the program is always
// taken: the program makes it when it is first needed.
QString dataDirProblem(const platform::ProfileFile& file, const QString& configured,
                       const QString& defaultFolder) {
    const QString settings = QDir::toNativeSeparators(file.path());
    // A settings file holding NUL bytes is reported first, whatever its DataDir reads as.
    if (file.HoldsNulBytes())
        return QStringLiteral(
                   "设置文件“%1”已损坏（含有空字节），读不出数据文件夹，不能使用！\n"
                   "请改正或删除此文件后重新启动翎助。")
            .arg(settings);
    // The default folder is accepted even when it does not exist yet; both sides go through
    // FolderPath, so they compare in the same form.
    if (platform::FolderPath(configured) == defaultFolder) return {};
    const QString defect = DataFolderDefect(configured);
    if (defect.isEmpty()) return {};
    QString shown = configured;
    // Control characters are shown as "?" in the message; a tab in the path, for example, appears
    // as "?".
    std::replace_if(shown.begin(), shown.end(), isControl, QChar('?'));
    return QStringLiteral(
               "设置文件“%1”中的数据文件夹“%2”%3，不能使用！\n"
               "请改正此文件中的DataDir后重新启动翎助。")
        .arg(settings, QDir::toNativeSeparators(shown), defect);
}

}  // namespace

QString DataFolderDefect(const QString& folder) {
    // The checks run in this order and the first one that fails is reported, so a relative path
    // with a newline is reported for its control character.
    if (std::any_of(folder.begin(), folder.end(), isControl)) return QStringLiteral("含有控制字符");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return QStringLiteral("不是完整的路径");
    const QFileInfo info(folder);
    if (!info.exists()) return QStringLiteral("不存在");
    if (!info.isDir()) return QStringLiteral("不是文件夹");
    // The root test uses the resolved path, so a link that leads to the root is refused too.
    if (QDir(info.canonicalFilePath()).isRoot()) return QStringLiteral("是文件系统的根文件夹");
    if (!info.isWritable()) return QStringLiteral("不能写入");
    return {};
}

bool IsSingleFolderName(const QString& name) {
    // Names such as "a/b", ".." or one holding a newline are refused, so a user folder joined to
    // DataDir stays directly inside it.
    if (name.isEmpty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == '/' || c == '\\' || c.unicode() < 32 || c.unicode() == 127;
    });
}

TParamL::TParamL() {
    // The user file depends on the UserName and DataDir that Load reads, so Load must run first.
    Load();
    LoadUserConfig();
}

TParamL::~TParamL() {
    // A destructor must not throw; the owner saves first where it can show a failure.
    try {
        Save();
    } catch (...) {
    }
    // Each save has its own try, so a failed global save does not stop the user save.
    try {
        SaveUserConfig();
    } catch (...) {
    }
}

QString TParamL::GlobalFilePath() {
    return platform::ProgramFolder::withExtension("ini");
}

QString TParamL::UserFilePath() const {
    // No user file is used while the data folder is unusable or the name is no single folder name;
    // UserName "bob" gives DataDir/bob/bob.ini.
    if (!DataDirProblem.isEmpty() || !IsSingleFolderName(UserName)) return {};
    return platform::JoinPath(platform::JoinPath(DataDir, UserName), UserName + ".ini");
}

bool TParamL::leftAsItIs(const QString& path) {
    // Each odd file is reported once per run; later calls just answer true.
    if (oddFiles_.contains(path)) return true;
    const QString oddity = platform::ProfileFile::Oddity(path);
    if (oddity.isEmpty()) return false;
    oddFiles_.append(path);
    // Shown at warning level, so the program goes on with the defaults.
    AppException(3, QStringLiteral("设置文件“%1”%2。\n翎助不读也不改动它，其中的设置都取默认值。")
                        .arg(QDir::toNativeSeparators(path), oddity))
        .Show();
    return true;
}

void TParamL::Load() {
    const QString path = GlobalFilePath();
    const platform::ProfileFile file =
        leftAsItIs(path) ? platform::ProfileFile(path) : openProfile(path, 1);
    const QString dataDir = platform::ProgramFolder::filePath(platform::kDataFolderName);
    const QString configured = file.readString(kDirectory, "DataDir", dataDir);
    DataDirProblem = dataDirProblem(file, configured, platform::FolderPath(dataDir));
    // Folders are normalised once here: every name joined to them lands inside.
    DataDir = DataDirProblem.isEmpty() ? platform::FolderPath(configured) : QString();
    TempDir = platform::FolderPath(file.readString(
        kDirectory, "TempDir", platform::JoinPath(dataDir, platform::kCacheFolderName)));
    WorkDir = platform::FolderPath(file.readString(kDirectory, "WorkDir", {}));
    UserName = file.readString(kConfiguration, "User Name", {});
    TelephoneName = file.readString(kConfiguration, kTelephoneNameKey, kGlobalTelephoneName);
    AppName =
        file.readString(kConfiguration, "AppName",
                        QStringLiteral("澜贝录音翎助") +
                            platform::GetFileVersionText(platform::ProgramFolder::programFile()));
    forEachCaptionRecord(*this, [&](auto& record) { readCaptions(file, record); });
    // globalRead_ is the baseline that writeChanged compares against on the next Save.
    globalRead_ = globalValues();
}

QList<TParamL::SettingValue> TParamL::globalValues() const {
    // UserName is kept in the global file, so the next start loads the same user's file;
    // TelephoneName is the current value, which may be the user's.
    QList<SettingValue> values{{kDirectory, "DataDir", DataDir},
                               {kDirectory, "TempDir", TempDir},
                               {kDirectory, "WorkDir", WorkDir},
                               {kConfiguration, kTelephoneNameKey, TelephoneName},
                               {kConfiguration, "User Name", UserName}};
    forEachCaptionRecord(*this, [&](const auto& record) { appendCaptions(values, record); });
    return values;
}

QList<TParamL::SettingValue> TParamL::userValues() const {
    return {{kConfiguration, kTelephoneNameKey, TelephoneName}};
}

void TParamL::writeChanged(platform::ProfileFile& file, const QList<SettingValue>& now,
                           const QList<SettingValue>& before) {
    for (qsizetype i = 0; i < now.size(); ++i) {
        const SettingValue& value = now[i];
        // A key is written when it is new to the list, when its value differs from the baseline,
        // or when the file no longer has it; an unchanged DataDir that another editor deleted is
        // written back.
        if (i >= before.size() || before[i].value != value.value ||
            !file.hasKey(value.section, value.key))
            file.writeString(value.section, value.key, value.value);
    }
}

void TParamL::Save() {
    // The user's own value stays for the user to mend.
    if (!DataDirProblem.isEmpty() || oddFiles_.contains(GlobalFilePath())) return;
    platform::ProfileFile file = openProfile(GlobalFilePath(), 2);
    const QList<SettingValue> now = globalValues();
    writeChanged(file, now, globalRead_);
    saveProfile(file, 2);
    // With the new baseline, a second Save without changes writes only keys that have gone
    // missing.
    globalRead_ = now;
}

void TParamL::LoadUserConfig() {
    // Without a user there is no user file, and TelephoneName keeps its global value.
    if (UserName.isEmpty()) return;
    // Without a usable file the user keeps the default: the program must start.
    const QString path = UserFilePath();
    // A path that cannot be used, an odd file or a file that cannot be made gives the default
    // kUserTelephoneName without reading anything.
    if (path.isEmpty() || leftAsItIs(path) || !platform::ProfileFile::createIfMissing(path)) {
        TelephoneName = kUserTelephoneName;
    } else {
        const platform::ProfileFile file = openProfile(path, 1);
        TelephoneName = file.readString(kConfiguration, kTelephoneNameKey, kUserTelephoneName);
    }
    // userRead_ is set even for the default, so a later SaveUserConfig writes only a changed value
    // or a missing key.
    userRead_ = userValues();
}

void TParamL::SaveUserConfig() {
    if (UserName.isEmpty()) return;
    const QString path = UserFilePath();
    if (path.isEmpty() || oddFiles_.contains(path)) return;
    // A file that cannot be made (no folder yet) is skipped; anything that
    // took its place since it was read is named.
    if (!platform::ProfileFile::createIfMissing(path) &&
        platform::ProfileFile::Oddity(path).isEmpty())
        return;
    platform::ProfileFile file = openProfile(path, 1);
    const QList<SettingValue> now = userValues();
    writeChanged(file, now, userRead_);
    saveProfile(file, 1);
    userRead_ = now;
}

void TParamL::SetUserName(const QString& name) {
    // The outgoing user's value is saved before the name changes, because UserFilePath follows
    // UserName.
    if (!UserName.isEmpty()) SaveUserConfig();
    UserName = platform::trimBlanks(name);
    LoadUserConfig();
}

void TParamL::ResetTelephoneName() {
    // Sets the global default kGlobalTelephoneName; nothing is written until the next save.
    TelephoneName = kGlobalTelephoneName;
}
