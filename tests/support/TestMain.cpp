// Every test program runs with a QApplication on the offscreen platform, and
// with a temporary folder of its own as TMPDIR: what its tests and the
// children they start leave there, even a child killed part way (whose own
// folder lies inside it), goes when the program ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString name = QFileInfo(QFile::decodeName(argv[0])).fileName();
    QTemporaryDir temp(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"));
    // Open to every account as /tmp is, for the tests that start a child as another.
    if (temp.isValid() && ::chmod(QFile::encodeName(temp.path()).constData(), 01777) == 0)
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
