// The settings file reader and writer: for any file, a value written under
// one of the program's section and key names reads back, and every other
// line of the file stays byte for byte as it was.
#include <QFile>
#include <QList>

#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "platform/AnsiText.h"
#include "platform/Blanks.h"
#include "platform/ProfileFile.h"

namespace {

const char* const kSections[] = {"Main", "main", "Other", "设置"};
const char* const kKeys[] = {"Name", "NAME", "Key", "用户"};

// The lines as the reader sees them: a leading byte-order mark dropped (the
// reader drops it on purpose, so a save writes the file without it), split
// at LF, one CR before it dropped.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QList<QByteArray> lines;
    if (bytes.isEmpty()) return lines;
    if (bytes.endsWith('\n')) bytes.chop(1);
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines << line;
    }
    return lines;
}

// A value that reads back as it was written: what GBK holds, on one line,
// without enclosing blanks or quotes.
QString plainValue(const QByteArray& bytes) {
    QString value = platform::fromAnsi(platform::toAnsi(QString::fromUtf8(bytes)));
    value.remove('\r');
    value.remove('\n');
    value = platform::trimBlanks(value);
    if (value.startsWith('"')) value.prepend('x');
    return value;
}

// The old lines are the new ones but for the written entry: replaced in
// place, inserted once, or added at the end with a new section header.
bool onlyTheEntryChanged(const QList<QByteArray>& before, const QList<QByteArray>& after) {
    if (after.size() == before.size()) {
        int differing = 0;
        for (qsizetype i = 0; i < after.size(); ++i) differing += after[i] != before[i];
        return differing <= 1;
    }
    if (after.size() == before.size() + 2) return after.mid(0, before.size()) == before;
    if (after.size() != before.size() + 1) return false;
    for (qsizetype skip = 0; skip < after.size(); ++skip) {
        QList<QByteArray> without = after;
        without.removeAt(skip);
        if (without == before) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

// The first byte picks the section and key, the bytes up to the first zero
// byte after it are the value, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input = inputBytes(data + 1, size - 1);
    const qsizetype zero = input.indexOf('\0');
    const QString section = QString::fromUtf8(kSections[data[0] & 3]);
    const QString key = QString::fromUtf8(kKeys[(data[0] >> 2) & 3]);
    const QString value = plainValue(zero < 0 ? input : input.left(zero));
    const QString path = fuzzFile("settings.ini", zero < 0 ? QByteArray() : input.mid(zero + 1));

    const QList<QByteArray> before = linesOf(path);
    platform::ProfileFile file(path);
    FUZZ_CHECK(file.open());
    file.writeString(section, key, value);
    FUZZ_CHECK(file.save());
    platform::ProfileFile reread(path);
    FUZZ_CHECK(reread.open());
    FUZZ_CHECK(reread.readString(section, key, "<none>") == value);
    FUZZ_CHECK(onlyTheEntryChanged(before, linesOf(path)));
    return 0;
}
