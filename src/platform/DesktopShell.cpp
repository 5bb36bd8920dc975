#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

namespace {

class QtDesktopShell : public DesktopShell {
public:
    bool open(const QString& target) override {
        // An absolute path is a file even when it holds a colon; anything
        // else with a scheme is an address.
        const QUrl url = QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target)
                                                      : QUrl::fromUserInput(target);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};

DesktopShell* installed = nullptr;

}  // namespace

DesktopShell& desktopShell() {
    static QtDesktopShell real;
    return installed ? *installed : real;
}

void setDesktopShell(DesktopShell* shell) {
    installed = shell;
}

}  // namespace platform
