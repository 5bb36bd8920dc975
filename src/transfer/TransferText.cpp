#include "transfer/TransferText.h"

#include <QFile>

#include "platform/AnsiText.h"

namespace transfertext {

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = platform::fromAnsi(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    lines.removeAll(QString());
    return lines;
}

QString MissingRecordingsText(int missing) {
    return QStringLiteral("有 %1 个选中的录音文件没有导入，可以再次接收。").arg(missing);
}

}  // namespace transfertext
