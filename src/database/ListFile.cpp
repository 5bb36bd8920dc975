#include "database/ListFile.h"

#include <QFile>

#include "platform/AnsiText.h"
#include "platform/SafeSave.h"

ListFileError::ListFileError(const QString& message)
    : std::runtime_error(message.toStdString()), message(message) {}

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

void SaveListFile(const QString& path, const QStringList& lines) {
    if (!platform::SaveWholeFile(path, EncodeListFile(lines)))
        throw ListFileError(QStringLiteral("无法写入文件：") + path);
}

QStringList LoadListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(QStringLiteral("无法读取文件：") + path);
    return DecodeListFile(file.readAll());
}
