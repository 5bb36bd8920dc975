// Comma text and list files: any bytes read as a list file split into lines
// and fields that, joined and split again, give the same fields; a list
// file written from what was read reads back as the same lines.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "database/CommaText.h"
#include "database/ListFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = DecodeListFile(inputBytes(data, size));
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));
        const QStringList fields = SplitCommaText(line);
        const QString joined = JoinCommaText(fields);
        FUZZ_CHECK(!joined.contains('\r') && !joined.contains('\n'));
        FUZZ_CHECK(SplitCommaText(joined) == fields);
    }
    // The first write may turn what GBK cannot hold into "?"; from then on
    // writing and reading change nothing.
    const QStringList once = DecodeListFile(EncodeListFile(lines));
    FUZZ_CHECK(once.size() == lines.size());
    FUZZ_CHECK(DecodeListFile(EncodeListFile(once)) == once);
    return 0;
}
