// Runs a fuzz target over the inputs it is given (files, or folders whose
// files are all read), the way CTest checks every committed corpus entry.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "FuzzCheck.h"

namespace {

// Absolute paths: the code under test may change the current folder.
QStringList inputsOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return {info.absoluteFilePath()};
    QStringList files;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files, QDir::Name))
        files << entry.absoluteFilePath();
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList inputs;
    for (int i = 1; i < argc; ++i) inputs << inputsOf(QString::fromLocal8Bit(argv[i]));
    LLVMFuzzerInitialize(&argc, &argv);
    for (const QString& path : inputs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                               size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    // A corpus that went missing must not pass as checked.
    return inputs.isEmpty() ? 1 : 0;
}
