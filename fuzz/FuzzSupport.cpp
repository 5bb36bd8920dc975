#include "FuzzSupport.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "FuzzCheck.h"

QString fuzzFolder() {
    // Never destroyed, so that the clean-up at exit still finds it.
    static const QString* folder = [] {
        const QString base = QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
        auto* path = new QString(base + "/tc-fuzz-" + QString::number(::getpid()));
        QDir().mkpath(*path);
        std::atexit([] { QDir(fuzzFolder()).removeRecursively(); });
        return path;
    }();
    return *folder;
}

QString fuzzFile(const QString& name, const QByteArray& bytes) {
    const QString path = fuzzFolder() + "/" + name;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    return path;
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt must not be torn down among the static destructors.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}
