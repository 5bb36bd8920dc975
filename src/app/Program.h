#pragma once
// The program's run from the single-instance test to the end of the event loop.
#include <QString>
#include <QStringList>

// arguments: the command line without the program name. guardFolder: where
// the single-instance lock lives (empty: the user's runtime folder).
// Answers -1 when another copy is running, 0 otherwise.
int RunProgram(const QStringList& arguments, const QString& guardFolder = QString());
