#pragma once
// The open and save file dialogs go through one service, so tests can answer
// them without a modal loop.
#include <QString>

class QWidget;

namespace platform {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file, or an empty text when the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
};

FileDialogs& fileDialogs();
// Installs a service (nullptr restores the real one). The caller keeps ownership.
void setFileDialogs(FileDialogs* service);

}  // namespace platform
