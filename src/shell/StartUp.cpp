#include "shell/StartUp.h"

#include "platform/FileVersion.h"
#include "platform/ProgramFolder.h"

bool DebugSwitch = false;

QString CommandLineText(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

bool IsDebugCommandLine(const QString& commandLine) {
    return commandLine.trimmed() == QLatin1String("-d");
}

QString StartUpTitle() {
    return QStringLiteral("澜贝翎助") +
           platform::GetFileVersionText(platform::ProgramFolder::programFile());
}
