#include "platform/FileDialogs.h"

#include <QFileDialog>

namespace platform {

namespace {

class WidgetFileDialogs : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    }
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
};

FileDialogs* installed = nullptr;

}  // namespace

FileDialogs& fileDialogs() {
    static WidgetFileDialogs real;
    return installed ? *installed : real;
}

void setFileDialogs(FileDialogs* service) {
    installed = service;
}

}  // namespace platform
