#include "platform/ProfileFile.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/AnsiText.h"
#include "platform/Blanks.h"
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

}  // namespace

ProfileFile::ProfileFile(const QString& path) : path_(path) {}

bool ProfileFile::createIfMissing(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    // Made new: a link left at the name is not written through.
    const int fd = CreateNewFile(path);
    return fd >= 0 && ::close(fd) == 0;
}

ProfileFile::Line ProfileFile::parse(const QByteArray& raw) {
    Line line;
    line.raw = raw;
    const QString text = trimBlanks(fromAnsi(raw));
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
    QFile file(path_);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    nulBytes_ = bytes.contains('\0');
    // A byte-order mark left by an editor would hide the first section.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.isEmpty()) return true;
    if (bytes.endsWith('\n')) bytes.chop(1);
    for (QByteArray raw : bytes.split('\n')) {
        if (raw.endsWith('\r')) raw.chop(1);
        lines_.append(parse(raw));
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

qsizetype ProfileFile::sectionEnd(qsizetype header) const {
    qsizetype end = header + 1;
    for (qsizetype i = header + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (!lines_[i].raw.trimmed().isEmpty()) end = i + 1;
    return end;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const qsizetype header = findSection(section);
    if (header < 0) return defaultValue;
    const qsizetype at = findKey(header, key);
    return at < 0 ? defaultValue : lines_[at].value;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    const Line entry = parse(toAnsi(singleLine(key) + '=' + singleLine(value)));
    qsizetype header = findSection(section);
    if (header < 0) {
        lines_.append(parse(toAnsi('[' + singleLine(section) + ']')));
        lines_.append(entry);
        changed_ = true;
        return;
    }
    const qsizetype at = findKey(header, key);
    if (at < 0) {
        lines_.insert(sectionEnd(header), entry);
        changed_ = true;
    } else if (lines_[at].raw != entry.raw) {
        lines_[at] = entry;
        changed_ = true;
    }
}

bool ProfileFile::save() {
    if (!changed_) return true;
    QByteArray bytes;
    // A first line that itself begins with a byte-order mark would lose it
    // to the next read, which drops one: write one in front for it to drop.
    if (!lines_.isEmpty() && lines_.first().raw.startsWith("\xEF\xBB\xBF")) bytes = "\xEF\xBB\xBF";
    for (const Line& line : lines_) bytes += line.raw + "\r\n";
    if (!SaveWholeFile(path_, bytes)) return false;
    changed_ = false;
    return true;
}

}  // namespace platform
