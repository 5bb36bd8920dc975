#pragma once
// The files of the journal of unfinished work that lie in a folder, for
// tests that check a job wrote its entry down or left none behind.
#include <QString>
#include <QStringList>

// The names of the journal entries in folder, by name; none when it is missing.
QStringList workEntries(const QString& folder);
