#pragma once
// What a folder holds, for tests that check what a job left there: the
// entries of the journal of unfinished work, and every file below it.
#include <QString>
#include <QStringList>

// The names of the journal entries in folder, by name; none when it is missing.
QStringList workEntries(const QString& folder);
// Every file below folder (hidden ones too), relative to it, sorted.
QStringList filesIn(const QString& folder);
