// The workbook reader: any bytes are either refused with a reason or read
// into sheets within a sheet's extent, whose every cell reads as a text a
// cell can hold, the same each time it is read.
#include <QStringList>

#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"

using platform::XlsReader;

namespace {

// Cells read per sheet at most: an input with one cell far out has a large
// extent of empty cells, which tell nothing more.
constexpr int kCellsPerSheet = 100000;

void checkSheet(const XlsReader& reader) {
    FUZZ_CHECK(reader.rowCount() >= 0 && reader.rowCount() <= platform::kXlsMaxRows);
    FUZZ_CHECK(reader.colCount() >= 0 && reader.colCount() <= platform::kXlsMaxCols);
    FUZZ_CHECK((reader.rowCount() == 0) == (reader.colCount() == 0));
    int cells = 0;
    for (int r = 0; r < reader.rowCount() && cells < kCellsPerSheet; ++r) {
        for (int c = 0; c < reader.colCount() && cells < kCellsPerSheet; ++c, ++cells) {
            QString first, second;
            const XlsReader::Status status = reader.cellText(r, c, first);
            FUZZ_CHECK(status == XlsReader::Status::Ok || status == XlsReader::Status::TooLarge);
            FUZZ_CHECK(first.size() <= platform::kXlsMaxCellChars);
            FUZZ_CHECK(status != XlsReader::Status::TooLarge || first.isEmpty());
            FUZZ_CHECK(reader.cellText(r, c, second) == status && second == first);
        }
    }
    QString outside;
    FUZZ_CHECK(reader.cellText(reader.rowCount(), 0, outside) == XlsReader::Status::CellError);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XlsReader reader;
    const XlsReader::Status opened = reader.openBytes(inputBytes(data, size));
    FUZZ_CHECK((opened == XlsReader::Status::Ok) == reader.isOpen());
    FUZZ_CHECK((opened == XlsReader::Status::Ok) == reader.problem().isEmpty());
    if (opened != XlsReader::Status::Ok) {
        FUZZ_CHECK(reader.sheetNames().isEmpty());
        return 0;
    }
    const QStringList names = reader.sheetNames();
    for (int i = 0; i < names.size() && i < 8; ++i) {
        const XlsReader::Status selected = reader.selectSheet(i);
        FUZZ_CHECK((selected == XlsReader::Status::Ok) == reader.problem().isEmpty());
        if (selected == XlsReader::Status::Ok) {
            checkSheet(reader);
        } else {
            FUZZ_CHECK(selected == XlsReader::Status::NotWorkbook ||
                       selected == XlsReader::Status::TooLarge);
            FUZZ_CHECK(reader.rowCount() == 0 && reader.colCount() == 0);
        }
    }
    FUZZ_CHECK(reader.selectSheet(int(names.size())) == XlsReader::Status::NoSheet);
    return 0;
}
