#pragma once
// What start-up decides before any window shows.
#include <QString>
#include <QStringList>
#include <memory>

// True when the command line, trimmed, is exactly "-d". Set once at start-up,
// read by the main window's constructor to switch the debug log on.
extern bool DebugSwitch;

// The program's arguments (without the program name) as one command line.
QString CommandLineText(const QStringList& arguments);
bool IsDebugCommandLine(const QString& commandLine);

// The name shown for the application from start-up until the main window is
// first activated: the short product name and the program file's version.
QString StartUpTitle();

// The name of the single-instance guard.
inline constexpr const char* kInstanceGuardName = "BLanbeiVorrinellV5";

namespace platform {
class SingleInstanceGuard;
}

// The file of the single-instance guard's words, in the data folder. The
// guard locks the data folder itself: one copy runs per data folder,
// whatever account or program folder starts it.
QString InstanceLockFileName();

// Takes the data folder's lock for the run. When another copy holds it, or
// it cannot be made, says so (with the beep) and answers null.
std::unique_ptr<platform::SingleInstanceGuard> HoldDataFolder(const QString& dataFolder);
