#pragma once
// The program's run from the start-up steps to the end of the event loop.
#include <QString>
#include <QStringList>
#include <functional>

// arguments: the command line without the program name. Answers -1 when
// another copy runs on the data folder the settings name (or its lock
// cannot be made there), 0 otherwise.
int RunProgram(const QStringList& arguments);

// The whole program as main runs it: the guarded application object, then
// the run. started is called once the application object exists (a test
// child uses it to drive the windows); "--help" prints the command line the
// program takes and ends at once.
int ProgramMain(int& argc, char** argv, const std::function<void()>& started = {});

// How to start the program, as "--help" prints it.
QString UsageText(const QString& programName);

// Installs Qt's own Chinese translation, so that the standard buttons and
// dialogs of Qt read Chinese whatever the machine's locale; the program's own
// texts are Chinese already. Answers the installed translator, owned by the
// application object, or null when the translation is not installed.
class QTranslator;
QTranslator* LoadQtTranslation();
