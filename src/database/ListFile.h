#pragma once
// List files (cache files, tree texts, search results, "record.lst"): text in
// the ANSI code page without a byte-order mark, CR LF after every line, the
// last one included, written and read whole.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A list file that could not be written or read; what() and message name it.
class ListFileError : public std::runtime_error {
public:
    explicit ListFileError(const QString& message);
    QString message;
};

// The bytes of a list file holding these lines.
QByteArray EncodeListFile(const QStringList& lines);
// The lines of a list file's bytes, split at CR LF, a lone CR and a lone LF.
QStringList DecodeListFile(const QByteArray& bytes);
QStringList SplitLines(QStringView text);

// Replaces any earlier file of that name through SafeSave, so a failed write
// (a full disk too) leaves the old file whole.
// Throws ListFileError when the file cannot be written.
void SaveListFile(const QString& path, const QStringList& lines);
// Throws ListFileError when the file cannot be opened.
QStringList LoadListFile(const QString& path);
