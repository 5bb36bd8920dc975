#include "platform/ProfileFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

#include "platform/AnsiText.h"
#include "platform/Blanks.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

namespace platform {

namespace {

QString unquoted(const QString& value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value would start a new line of the file and could
// forge keys or sections; it is written as a blank instead.
QString singleLine(QString text) {
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

const char kSignature[] = "\xEF\xBB\xBF";

// What an editor that saves UTF-8 leaves: text beyond ASCII that decodes
// without a fault. GBK text of any length almost never does.
bool looksLikeUtf8(const QByteArray& bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError() && !decoded.isEmpty();
}

// The lines of the file, ended by CR LF, LF or a lone CR, each with its end
// apart (the last one may have none).
QList<QPair<QByteArray, QByteArray>> splitLines(const QByteArray& bytes) {
    QList<QPair<QByteArray, QByteArray>> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        const qsizetype end = i;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines.append({bytes.mid(start, end - start), bytes.mid(end, i + 1 - end)});
        start = i + 1;
    }
    if (start < bytes.size()) lines.append({bytes.mid(start), QByteArray()});
    return lines;
}

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("文件夹");
    if (S_ISFIFO(mode)) return QStringLiteral("命名管道（FIFO）");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("设备文件");
    if (S_ISSOCK(mode)) return QStringLiteral("套接字");
    return QStringLiteral("特殊文件");
}

}  // namespace

ProfileFile::ProfileFile(const QString& path) : path_(path) {}

QString ProfileFile::Oddity(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat own {};
    if (::lstat(name.constData(), &own) != 0) return {};
    if (S_ISREG(own.st_mode)) return {};
    if (!S_ISLNK(own.st_mode)) return QStringLiteral("是%1，不是普通文件").arg(kindOf(own.st_mode));
    struct stat target {};
    if (::stat(name.constData(), &target) != 0)
        return QStringLiteral("是指向不存在的文件的链接（%1）")
            .arg(QFileInfo(path).symLinkTarget());
    if (S_ISREG(target.st_mode)) return {};
    return QStringLiteral("是指向%1的链接，不是普通文件").arg(kindOf(target.st_mode));
}

bool ProfileFile::createIfMissing(const QString& path) {
    // Never through a link, and never over anything of that name.
    const int fd = CreateNewFile(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && Oddity(path).isEmpty();
}

QByteArray ProfileFile::encode(const QString& text) const {
    return utf8_ ? text.toUtf8() : toAnsi(text);
}

ProfileFile::Line ProfileFile::parse(const QByteArray& raw) const {
    Line line;
    line.raw = raw;
    const QString text = trimBlanks(utf8_ ? QString::fromUtf8(raw) : fromAnsi(raw));
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        line.kind = Line::Section;
        line.name = trimBlanks(text.mid(1, close < 0 ? -1 : close - 1));
        return line;
    }
    if (text.startsWith(';')) return line;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) return line;
    line.kind = Line::Entry;
    line.name = trimBlanks(text.left(equals));
    line.value = unquoted(trimBlanks(text.mid(equals + 1)));
    return line;
}

bool ProfileFile::open() {
    lines_.clear();
    changed_ = false;
    nulBytes_ = false;
    utf8_ = false;
    signature_ = false;
    error_.clear();
    if (!NameTaken(path_)) return true;
    error_ = Oddity(path_);
    if (!error_.isEmpty()) return false;
    // Not blocking on what took the file's place since it was looked at.
    const int fd = OpenRegularFile(path_, true);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        error_ = qt_error_string(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        error_ = file.errorString();
        return false;
    }
    nulBytes_ = bytes.contains('\0');
    // A byte-order mark left by an editor would hide the first section; it
    // says the file is UTF-8, and it is written back.
    signature_ = bytes.startsWith(kSignature);
    if (signature_) bytes.remove(0, 3);
    utf8_ = signature_ || looksLikeUtf8(bytes);
    for (const auto& [raw, end] : splitLines(bytes)) {
        lines_.append(parse(raw));
        lines_.last().end = end;
    }
    return true;
}

qsizetype ProfileFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, section)) return i;
    return -1;
}

qsizetype ProfileFile::findKey(qsizetype header, const QString& key) const {
    for (qsizetype i = header + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (lines_[i].kind == Line::Entry && sameName(lines_[i].name, key)) return i;
    return -1;
}

qsizetype ProfileFile::findKeyInSection(const QString& section, const QString& key) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Section || !sameName(lines_[i].name, section)) continue;
        const qsizetype at = findKey(i, key);
        if (at >= 0) return at;
    }
    return -1;
}

qsizetype ProfileFile::sectionEnd(qsizetype header) const {
    qsizetype end = header + 1;
    for (qsizetype i = header + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (!lines_[i].raw.trimmed().isEmpty()) end = i + 1;
    return end;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const qsizetype at = findKeyInSection(section, key);
    return at < 0 ? defaultValue : lines_[at].value;
}

QByteArray ProfileFile::newLineEnd() const {
    return lines_.isEmpty() || lines_.first().end.isEmpty() ? QByteArrayLiteral("\r\n")
                                                            : lines_.first().end;
}

ProfileFile::Line ProfileFile::newLine(const QString& text) const {
    Line line = parse(encode(text));
    line.end = newLineEnd();
    return line;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    Line entry = newLine(singleLine(key) + '=' + singleLine(value));
    const qsizetype header = findSection(section);
    if (header < 0) {
        lines_.append(newLine('[' + singleLine(section) + ']'));
        lines_.append(entry);
        changed_ = true;
        return;
    }
    const qsizetype at = findKeyInSection(section, key);
    if (at < 0) {
        lines_.insert(sectionEnd(header), entry);
        changed_ = true;
    } else if (lines_[at].raw != entry.raw) {
        // The line keeps its own end.
        entry.end = lines_[at].end;
        lines_[at] = entry;
        changed_ = true;
    }
}

bool ProfileFile::save() {
    error_.clear();
    if (!changed_) return true;
    error_ = Oddity(path_);
    if (!error_.isEmpty()) return false;
    QByteArray bytes;
    // A first line that itself begins with a byte-order mark would lose it
    // to the next read, which drops one: write one in front for it to drop.
    if (signature_ || (!lines_.isEmpty() && lines_.first().raw.startsWith(kSignature)))
        bytes = kSignature;
    // Every line keeps its own end; a last line without one that no longer
    // ends the file takes one.
    for (qsizetype i = 0; i < lines_.size(); ++i)
        bytes += lines_[i].raw +
                 (lines_[i].end.isEmpty() && i + 1 < lines_.size() ? newLineEnd() : lines_[i].end);
    // A link stays a link: the file it leads to is the one replaced.
    const QFileInfo info(path_);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path_;
    if (!SaveWholeFile(target, bytes, &error_)) return false;
    changed_ = false;
    return true;
}

}  // namespace platform
