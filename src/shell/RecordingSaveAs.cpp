/*
 * Saves a copy of the selected row's recording. The user picks a target, and kept files or
 * unconfirmed replacements are refused. The file is then copied as it is, or converted from Speex
 * to WAV, and a message tells the outcome.
 */
#include "shell/RecordingSaveAs.h"

#include <QFile>
#include <QFileInfo>

#include "core/KeptFiles.h"
#include "core/RecordingPaths.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

namespace shell {

QString askRecordingTarget(QWidget* parent, const QString& suggested) {
    // The question before replacing is asked below, once.
    const QString chosen = platform::fileDialogs().saveFileName(
        parent, QStringLiteral("录音文件另存为"), suggested, QStringLiteral("备份文件 (*)"),
        platform::FileDialogs::Replace::ProgramAsks);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty()) return {};
    // The recording itself and its converted copy are kept files too.
    if (RefuseKeptFile(chosen)) return {};
    // Only an existing target asks, and any answer but OK gives up with an empty name.
    if (QFileInfo::exists(chosen) &&
        platform::MessageBox(QStringLiteral("确定覆盖旧的文件吗？"), QStringLiteral("警告！！！"),
                             platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) !=
            platform::IDOK)
        return {};
    return chosen;
}

bool saveRecordingCopy(const QString& source, const QString& target, bool convert) {
    // With convert set, the source is decoded to WAV; otherwise its bytes are copied unchanged.
    const bool saved =
        convert ? TSpeex().SpeexToWav(source, target) : platform::CopyWholeFile(source, target);
    if (saved)
        platform::MessageBox(QStringLiteral("保存成功！"), QStringLiteral("提示"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        platform::MessageBox(QStringLiteral("保存失败！"), QStringLiteral("警告！！！"),
                             platform::MB_OK | platform::MB_ICONWARNING);
    return saved;
}

}  // namespace shell

namespace {

void remind(const QString& text) {
    platform::MessageBox(text, QStringLiteral("提醒"),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace

// The list's save-as takes the row's first recording; the player knows its
// file below the recording folder and whether it is Speex.
void TfrmMain::tlbEditSaveAsBtnClick() {
    if (!RecordPlayer || playerShowing()) return;
    SelectCurrentRecording();
    // Only a result of zero counts as taken. Otherwise the file name stays empty and the
    // missing-file reminder shows.
    const bool taken = RecordPlayer->SetRecordingFile(Recording.segments, Recording.notes) == 0;
    const QString file = taken ? RecordPlayer->CurrentFile() : QString();
    const QString source = file.isEmpty() ? QString() : LocalRecordingPath(RecordDir, file);
    const QFileInfo info(source);
    if (source.isEmpty() || !info.isFile()) return remind(QStringLiteral("录音文件不存在！ "));
    // A zero-byte file exists but is reported as incomplete rather than saved.
    if (info.size() == 0) return remind(QStringLiteral("文件不完整！ "));
    const QString target =
        shell::askRecordingTarget(this, QFileInfo(file).fileName() + QStringLiteral(".wav"));
    // The copy is converted only when the player reports the recording as Speex.
    if (!target.isEmpty()) shell::saveRecordingCopy(source, target, RecordPlayer->IsSpeex());
}
