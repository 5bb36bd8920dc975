/*
 * Writes an optional debug log to a file named after the program with a log extension.
 * Constructing the object deletes any earlier log. SetDebug(true) opens the file truncated and
 * writes a nine-line banner, and Close or the destructor close it, so switching it off and on
 * again starts the file afresh.
 */
#include "core/AppDebug.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include "core/AppException.h"
#include "platform/AnsiText.h"
#include "platform/ProgramFolder.h"

namespace {

QString bannerTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + " " +
           now.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

TAppDebug::TAppDebug() : fileName_(platform::ProgramFolder::withExtension("log")) {
    QFile::remove(fileName_);
}

TAppDebug::~TAppDebug() { Close(); }

void TAppDebug::SetDebug(bool on) {
    if (on)
        Open();
    else
        Close();
}

void TAppDebug::Open() {
    if (open_) return;
    // encodeName turns the path into the local file-system bytes that std::ofstream takes.
    out_.open(QFile::encodeName(fileName_).toStdString(),
              std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out_.is_open()) throw AppException(3, QStringLiteral("打开日志文件出错!"));
    const QString stars(50, '*');
    const QString edge(12, '*');
    const QString lines[] = {
        stars,
        stars,
        edge + QStringLiteral("       澜贝翎助         ") + edge,
        edge + QString(26, ' ') + edge,
        edge + QStringLiteral("  数据包读写模块调试信息  ") + edge,
        edge + QString(26, ' ') + edge,
        edge + "    " + bannerTime() + "    " + edge,
        stars,
        stars,
    };
    for (const QString& line : lines) {
        // Each banner line is converted with platform::toAnsi and flushed at once, so it reaches
        // the file before the next line is built.
        const QByteArray bytes = platform::toAnsi(line) + '\n';
        out_.write(bytes.constData(), bytes.size());
        out_.flush();
    }
    open_ = true;
}

void TAppDebug::Close() {
    if (!out_.is_open()) return;
    open_ = false;
    out_.close();
}
