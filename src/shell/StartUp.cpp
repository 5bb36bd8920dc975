/*
 * Gathers start-up helpers: reading the command line, building the window title, and holding a
 * lock file so that only one instance uses a data folder.
 */
#include "shell/StartUp.h"

#include <QDir>

#include "platform/FileVersion.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"

bool DebugSwitch = false;

QString CommandLineText(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

// Debug mode is on only when the whole command line, once trimmed, is exactly "-d"; a line such as
// "-d -x" does not count.
bool IsDebugCommandLine(const QString& commandLine) {
    return commandLine.trimmed() == QLatin1String("-d");
}

QString StartUpTitle() {
    return QStringLiteral("澜贝翎助") +
           platform::GetFileVersionText(platform::ProgramFolder::programFile());
}

QString InstanceLockFileName() {
    return platform::HiddenName(QString::fromLatin1(kInstanceGuardName) + QStringLiteral(".lock"));
}

// Returns the guard while it holds the lock. Otherwise it beeps, tells the user why, and returns
// null.
std::unique_ptr<platform::SingleInstanceGuard> HoldDataFolder(const QString& dataFolder) {
    using platform::SingleInstanceGuard;
    auto guard = std::make_unique<SingleInstanceGuard>(dataFolder, InstanceLockFileName());
    if (guard->held()) return guard;
    const QString folder = QDir::toNativeSeparators(dataFolder);
    platform::messages().beep();
    // Another instance holds the folder: the message names the holder, or uses a generic name when
    // the holder is empty.
    if (guard->state() == SingleInstanceGuard::State::HeldElsewhere) {
        const QString who =
            guard->holder().isEmpty() ? QStringLiteral("另一个翎助") : guard->holder();
        platform::MessageBox(
            QStringLiteral("澜贝录音翎助已经运行\n数据文件夹“%1”正由%2使用。").arg(folder, who),
            QStringLiteral("确认"), platform::MB_OK | platform::MB_ICONWARNING);
    } else {
        // The lock could not be taken for some other reason, so start-up is refused because no one
        // can confirm the folder is unused.
        platform::MessageBox(
            QStringLiteral("无法锁定数据文件夹“%1”：%2\n"
                           "翎助不能确认没有另一个翎助在使用此文件夹，因此不启动。")
                .arg(folder, guard->failure()),
            QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
    }
    return nullptr;
}
