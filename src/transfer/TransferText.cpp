/*
 * Reads a list file's lines, with an unreadable file read as no lines, and words the
 * missing-recordings count.
 */
#include "transfer/TransferText.h"

#include "database/ReceivedRecords.h"

namespace transfertext {

QStringList ReadLines(const QString& path) {
    return ReadListLines(path).value_or(QStringList());
}

QString MissingRecordingsText(int missing) {
    return QStringLiteral("有 %1 个选中的录音文件没有导入，可以再次接收。").arg(missing);
}

}  // namespace transfertext
