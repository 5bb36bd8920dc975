#pragma once
// The one-character row status kept in list grids and cache files.
// Bits: 2 changed and not written, 4 written after a change, 8 created by the
// program, 1 any character that is not one of 0 2 4 6 8 A C E.
#include <QChar>
#include <QString>

// The stored status column of a row as a digit; null gives "1".
QString StatusToHex(const char* stored);
QString StatusToHex(const QString& stored, bool isNull = false);
// What every insert and update writes into a status column.
QString StoredStatusText(const QString& ignored = QString());
int StatusDigitValue(QChar digit);
bool StatusIsChanged(QChar digit);
QChar StatusWithChanged(QChar digit);
QChar StatusChangedToSent(QChar digit);
