// The GBK conversion at every edge of the program: a text written out and
// read back is the same text, except that each character GBK lacks became
// "?"; bytes read in, written out and read again give what the first read
// gave, with "?" for what was no GBK.
#include <QList>
#include <QString>

#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "platform/AnsiText.h"

namespace {

void checkRoundTripUpToQuestionMarks(const QString& text) {
    const QList<uint> before = text.toUcs4();
    const QList<uint> after = platform::fromAnsi(platform::toAnsi(text)).toUcs4();
    FUZZ_CHECK(after.size() == before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        FUZZ_CHECK(after[i] == before[i] || after[i] == '?');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = inputBytes(data, size);
    checkRoundTripUpToQuestionMarks(QString::fromUtf8(bytes));
    const QString read = platform::fromAnsi(bytes);
    checkRoundTripUpToQuestionMarks(read);
    QString expected = read;
    expected.replace(QChar::ReplacementCharacter, '?');
    FUZZ_CHECK(platform::fromAnsi(platform::toAnsi(read)) == expected);
    return 0;
}
