#include "database/ListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/SafeSave.h"

ListFileError::ListFileError(const QString& message, platform::WriteFault fault)
    : std::runtime_error(message.toStdString()), message(message), fault(fault) {}

QByteArray EncodeListFile(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& line : lines) size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) text.append(line).append(u"\r\n");
    return platform::toAnsi(text);
}

QStringList SplitLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.append(text.mid(start, end - start).toString());
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        if (end < n) ++end;
        start = end;
    }
    return lines;
}

QStringList DecodeListFile(const QByteArray& bytes) {
    return SplitLines(platform::fromAnsi(bytes));
}

namespace {

// The bytes of cache files that could not be written, by path, and of those
// kept beside their file while a KeepWrittenListFile stands. Readers on other
// threads may ask, so the table is locked.
class HeldFiles {
public:
    void hold(const QString& path, QByteArray bytes, bool besideFile = false) {
        const QMutexLocker lock(&mutex_);
        files_.insert(key(path), {std::move(bytes), besideFile});
    }
    void drop(const QString& path) {
        const QMutexLocker lock(&mutex_);
        if (!files_.isEmpty()) files_.remove(key(path));
    }
    void dropBelow(const QString& folder) {
        const QString prefix = key(folder) + QLatin1Char('/');
        const QMutexLocker lock(&mutex_);
        files_.removeIf([&](const auto& file) { return file.key().startsWith(prefix); });
    }
    std::optional<QByteArray> find(const QString& path) const {
        const QMutexLocker lock(&mutex_);
        if (files_.isEmpty()) return std::nullopt;
        const auto it = files_.constFind(key(path));
        if (it == files_.constEnd()) return std::nullopt;
        return it->bytes;
    }
    void startKeeping(const QString& path) {
        const QMutexLocker lock(&mutex_);
        ++keeping_[key(path)];
    }
    // The last scope to end drops a copy kept beside the file, not one held
    // in its place.
    void stopKeeping(const QString& path) {
        const QString name = key(path);
        const QMutexLocker lock(&mutex_);
        const auto it = keeping_.find(name);
        if (it == keeping_.end() || --*it > 0) return;
        keeping_.erase(it);
        const auto copy = files_.constFind(name);
        if (copy != files_.constEnd() && copy->besideFile) files_.erase(copy);
    }
    bool keeps(const QString& path) const {
        const QMutexLocker lock(&mutex_);
        return !keeping_.isEmpty() && keeping_.contains(key(path));
    }

private:
    static QString key(const QString& path) { return QDir::cleanPath(path); }

    struct Copy {
        QByteArray bytes;
        bool besideFile = false;
    };
    mutable QMutex mutex_;
    QHash<QString, Copy> files_;
    QHash<QString, int> keeping_;
};

HeldFiles& heldFiles() {
    static HeldFiles files;
    return files;
}

void saveLines(const QString& path, const QStringList& lines,
               platform::SafeSave::Durability durability) {
    ListFileWriter file(path, durability);
    for (const QString& line : lines) {
        file.line().append(line);
        file.endLine();
    }
    file.commit();
}

}  // namespace

void SaveListFile(const QString& path, const QStringList& lines) {
    saveLines(path, lines, platform::SafeSave::Durability::Synced);
}

platform::WriteFault SaveCacheFile(const QString& path, const QStringList& lines) {
    try {
        saveLines(path, lines, platform::SafeSave::Durability::AtomicOnly);
        return platform::WriteFault::None;
    } catch (const ListFileError& e) {
        if (e.fault == platform::WriteFault::None) throw;
        heldFiles().hold(path, EncodeListFile(lines));
        return e.fault;
    }
}

bool ListFileExists(const QString& path) {
    return heldFiles().find(path) || QFileInfo::exists(path);
}

void RemoveListFile(const QString& path) {
    heldFiles().drop(path);
    QFile::remove(path);
}

void DropHeldListFiles(const QString& folder) {
    heldFiles().dropBelow(folder);
}

KeepWrittenListFile::KeepWrittenListFile(const QString& path) : path_(path) {
    if (!path_.isEmpty()) heldFiles().startKeeping(path_);
}

KeepWrittenListFile::~KeepWrittenListFile() {
    if (!path_.isEmpty()) heldFiles().stopKeeping(path_);
}

namespace {

// Characters of lines gathered before they are encoded and written.
constexpr qsizetype kWriteBatch = 32 * 1024;

// The bytes of a file just written, when it holds exactly `size` of them.
std::optional<QByteArray> readWhole(const QString& path, qsizetype size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != size)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (file.read(bytes.data(), size) != size) return std::nullopt;
    return bytes;
}

}  // namespace

ListFileWriter::ListFileWriter(const QString& path, platform::SafeSave::Durability durability)
    : path_(path), file_(path, durability) {
    failed_ = !file_.open();
    kept_ = heldFiles().keeps(path);
    batch_.reserve(kWriteBatch + 1024);
}

ListFileWriter::ListFileWriter(const QString& path, HeldInstead) : path_(path), file_(path) {
    held_ = true;
    batch_.reserve(kWriteBatch + 1024);
}

void ListFileWriter::endLine() {
    batch_.append(u"\r\n");
    if (batch_.size() >= kWriteBatch) writeBatch();
}

QByteArray& ListFileWriter::ansiLine() {
    // The text lines before it are encoded first, so the lines keep their order.
    if (!batch_.isEmpty()) {
        encoded_.append(platform::toAnsi(batch_));
        batch_.resize(0);
    }
    return encoded_;
}

void ListFileWriter::endAnsiLine() {
    encoded_.append("\r\n", 2);
    if (encoded_.size() >= 2 * kWriteBatch) writeBatch();
}

void ListFileWriter::writeBatch() {
    if (!batch_.isEmpty()) {
        encoded_.append(platform::toAnsi(batch_));
        batch_.resize(0);
    }
    if (encoded_.isEmpty()) return;
    if (!held_ && !failed_) failed_ = file_.write(encoded_) != encoded_.size();
    written_ += encoded_.size();
    // A list too long to keep is known as such before it is read back.
    if (written_ > kKeptListBytes) kept_ = false;
    if (held_) heldBytes_ += encoded_;
    encoded_.resize(0);  // keeps the room for the next batch
}

void ListFileWriter::commit() {
    writeBatch();
    if (held_) return heldFiles().hold(path_, std::move(heldBytes_));
    if (failed_ || !file_.commit())
        throw ListFileError(QStringLiteral("无法写入文件：") + path_ +
                                (file_.noRoom() ? QStringLiteral("（磁盘空间不足）") : QString()),
                            file_.fault());
    // The kept copy is read back once the file stands whole: gathering it
    // while writing would copy a long list's first bytes for nothing.
    std::optional<QByteArray> kept;
    if (kept_) kept = readWhole(path_, written_);
    if (kept)
        heldFiles().hold(path_, std::move(*kept), true);
    else
        heldFiles().drop(path_);
}

QStringList LoadListFile(const QString& path) {
    if (const auto held = heldFiles().find(path)) return DecodeListFile(*held);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(QStringLiteral("无法读取文件：") + path);
    return DecodeListFile(file.readAll());
}

namespace {

constexpr qint64 kPiece = 64 * 1024;

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

ListFileReader::ListFileReader(const QString& path) : file_(path) {
    if (auto held = heldFiles().find(path)) {
        buffer_ = std::move(*held);
        atEnd_ = true;
        return;
    }
    // The reader keeps its own buffer: the file's would copy every byte once more.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ListFileError(QStringLiteral("无法读取文件：") + path);
}

// The unread rest moves to the front and the next piece is read in behind
// it, into room the buffer keeps from piece to piece: a long list is read
// without an allocation and a copy per piece.
void ListFileReader::readMore() {
    const qsizetype kept = buffer_.size() - at_;
    if (at_ > 0 && kept > 0) std::memmove(buffer_.data(), buffer_.constData() + at_, size_t(kept));
    at_ = 0;
    buffer_.resize(kept + kPiece);
    const qint64 read = file_.read(buffer_.data() + kept, kPiece);
    atEnd_ = read <= 0;
    buffer_.resize(kept + std::max<qint64>(read, 0));
}

// Line breaks are single bytes that no double-byte character of the code page
// holds, so the bytes are split before they are decoded.
bool ListFileReader::next(QString& line) {
    for (;;) {
        const char* begin = buffer_.constData();
        const char* end = begin + buffer_.size();
        const char* brk = std::find_if(begin + at_, end, isBreak);
        // A CR as the last byte read may be the first half of a CR LF.
        const bool whole = brk != end && (brk + 1 != end || *brk == '\n' || atEnd_);
        if (!whole && !atEnd_) {
            readMore();  // moves the buffer: look again
            continue;
        }
        if (brk == end && at_ == buffer_.size()) return false;
        // Decoded into the caller's text, whose storage serves line after line.
        line.resize(0);
        platform::appendFromAnsi(line, begin + at_, brk - (begin + at_));
        if (brk != end && *brk == '\r' && brk + 1 != end && brk[1] == '\n') ++brk;
        at_ = brk == end ? buffer_.size() : brk - begin + 1;
        return true;
    }
}

namespace {

// The line breaks among n bytes, the byte before them being `before`. A CR
// LF ends one line: an LF after a CR is not counted again. The breaks are
// found by memchr, which looks at many bytes at once: a long list is
// counted before it is shown.
qsizetype countBreaks(const unsigned char* bytes, qint64 n, unsigned char before) {
    const unsigned char* const end = bytes + std::max<qint64>(n, 0);
    const auto next = [end](const unsigned char* at, unsigned char c) {
        return static_cast<const unsigned char*>(std::memchr(at, c, size_t(end - at)));
    };
    qsizetype lines = 0;
    for (const unsigned char* at = bytes; at < end && (at = next(at, '\r')); ++at) ++lines;
    for (const unsigned char* at = bytes; at < end && (at = next(at, '\n')); ++at)
        lines += (at == bytes ? before : at[-1]) != '\r';
    return lines;
}

}  // namespace

qsizetype CountListFileLines(const QString& path) {
    if (const auto held = heldFiles().find(path)) {
        if (held->isEmpty()) return 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(held->constData());
        const qsizetype lines = countBreaks(bytes, held->size(), '\n');
        return isBreak(held->back()) ? lines : lines + 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    qsizetype lines = 0;
    std::vector<unsigned char> piece(static_cast<std::size_t>(kPiece));
    unsigned char last = '\n';  // nothing read yet: no line begun
    for (qint64 n; (n = file.read(reinterpret_cast<char*>(piece.data()), kPiece)) > 0;) {
        lines += countBreaks(piece.data(), n, last);
        last = piece[std::size_t(n - 1)];
    }
    // A last line without a break of its own.
    return isBreak(char(last)) ? lines : lines + 1;
}
