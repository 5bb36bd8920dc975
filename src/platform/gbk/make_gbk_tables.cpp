// Writes the GBK tables as a C++ source: make_gbk_tables <output file>.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "platform/gbk/GbkTableMaker.h"

namespace {

// Appends "declaration = {...};" with sixteen values to a line, each followed by a comma; the
// comma after the last value is allowed in a C++ brace initializer.
template <class T, size_t N>
void writeArray(QByteArray& out, const char* declaration, const std::array<T, N>& values) {
    out += declaration;
    out += " = {";
    for (size_t i = 0; i < N; ++i) {
        if (i % 16 == 0) out += "\n   ";
        out += ' ';
        // Casting to uint picks QByteArray::number's unsigned overload, so a char16_t is written
        // as its code value.
        out += QByteArray::number(uint(values[i]));
        out += ',';
    }
    out += "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for wrong usage, 1 when the file cannot be written, 0 on success.
    if (argc != 2) {
        std::fputs("usage: make_gbk_tables <output file>\n", stderr);
        return 2;
    }
    const auto tables = platform::gbk::MakeTables();
    QByteArray out =
        "// Made at build time by make_gbk_tables from Qt's GBK converter.\n"
        "#include \"platform/gbk/GbkTableMaker.h\"\n\n"
        "namespace platform::gbk {\n\n";
    writeArray(out, "const char16_t kSingle[256]", tables->single);
    writeArray(out, "const char16_t kPair[65536]", tables->pair);
    writeArray(out, "const uint16_t kFromUnicode[65536]", tables->fromUnicode);
    out += "\n}  // namespace platform::gbk\n";
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    // QSaveFile replaces the target only on commit. If opening fails, the write comes up short or
    // the commit fails, any earlier output file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "make_gbk_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
