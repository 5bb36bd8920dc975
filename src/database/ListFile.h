#pragma once
// List files (cache files, tree texts, search results, "record.lst"): text in
// the ANSI code page without a byte-order mark, CR LF after every line, the
// last one included, written and read whole.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "platform/SafeSave.h"

// A list file that could not be written or read; what() and message name it.
class ListFileError : public std::runtime_error {
public:
    explicit ListFileError(const QString& message,
                           platform::WriteFault fault = platform::WriteFault::None);
    QString message;
    // Why the file could not be written (a full disk, a folder that takes no writes).
    platform::WriteFault fault = platform::WriteFault::None;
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
// As SaveListFile, for files rebuilt from the database (cache files, tree
// texts): replaced whole or not at all, without waiting for the disk.
// Where the disk is full or the folder takes no writes, the lines are held in
// memory in the file's place and the fault is returned: the lists still show
// what the database holds. Throws ListFileError for any other failure.
[[nodiscard]] platform::WriteFault SaveCacheFile(const QString& path, const QStringList& lines);
// Throws ListFileError when the file cannot be opened.
QStringList LoadListFile(const QString& path);

// Every reader here reads a held copy before the file; writing the file
// drops the copy, as do these.
bool ListFileExists(const QString& path);
// Removes the file and any copy held in its place.
void RemoveListFile(const QString& path);
// Drops the copies held for the files of a folder (one emptied for a rebuild).
void DropHeldListFiles(const QString& folder);

// While it stands, the file of this path, once written whole, keeps its
// bytes in memory beside it, and the readers here read them, not the file
// just written: a list shown right after it is written is not read back from
// the disk. The copy goes with the scope; a copy held in the file's place
// (one that could not be written) stays. A file longer than kKeptListBytes
// keeps nothing, so a very long list is not held whole.
class KeepWrittenListFile {
public:
    explicit KeepWrittenListFile(const QString& path);
    ~KeepWrittenListFile();
    KeepWrittenListFile(const KeepWrittenListFile&) = delete;
    KeepWrittenListFile& operator=(const KeepWrittenListFile&) = delete;

private:
    QString path_;
};
constexpr qsizetype kKeptListBytes = 32 * 1024 * 1024;

// Writes a list file as SaveListFile does, a batch of lines at a time, so a
// long file is held whole neither as text nor encoded. Each line's text is
// appended to line() and ended by endLine(); commit() puts the file in place.
// Until then, and whenever a write fails, the old file stays as it was.
class ListFileWriter {
public:
    explicit ListFileWriter(const QString& path, platform::SafeSave::Durability durability =
                                                     platform::SafeSave::Durability::Synced);
    // A writer whose lines are held in memory in the file's place, for a
    // cache file that could not be written.
    struct HeldInstead {};
    ListFileWriter(const QString& path, HeldInstead);
    // The text the current line is appended to (it may hold earlier lines).
    QString& line() { return batch_; }
    void endLine();
    // The same for a line made in the ANSI code page.
    QByteArray& ansiLine();
    void endAnsiLine();
    // Throws ListFileError when the file could not be written whole.
    void commit();

private:
    void writeBatch();

    QString path_;
    platform::SafeSave file_;
    QString batch_;
    QByteArray encoded_;  // lines already encoded, written before batch_
    bool failed_ = false;
    bool held_ = false;
    bool kept_ = false;  // the bytes kept beside the file as well
    qsizetype written_ = 0;
    QByteArray heldBytes_;
};

// Reads a list file one line at a time, a piece of the file at a time, so a
// long file is held neither whole nor as a list of lines. The lines are those
// LoadListFile gives.
class ListFileReader {
public:
    // Throws ListFileError when the file cannot be opened.
    explicit ListFileReader(const QString& path);
    // The next line, decoded; false once every line has been given.
    bool next(QString& line);

private:
    // Adds the next piece of the file to what is left unread.
    void readMore();

    QFile file_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    bool atEnd_ = false;
};

// How many lines the file (or its held copy) holds, without decoding them; 0
// when it cannot be read.
qsizetype CountListFileLines(const QString& path);
