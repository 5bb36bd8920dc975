// Entry point. Creates the application and the window set.
#include <QApplication>
#include <QMainWindow>

#include "platform/FileVersion.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString());
    const QString title = QStringLiteral("澜贝翎助") +
                          platform::GetFileVersionText(platform::ProgramFolder::programFile());
    QApplication::setApplicationName(title);
    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
