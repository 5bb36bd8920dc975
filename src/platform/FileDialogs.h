#pragma once
// The open and save file dialogs go through one service, so tests can answer
// them without a modal loop.
#include <QFileDialog>
#include <QString>

class QWidget;

namespace platform {

class FileDialogs {
public:
    // Who asks before an existing file is replaced: the dialog, or the
    // program with its own question after the dialog (never both).
    enum class Replace { DialogAsks, ProgramAsks };

    virtual ~FileDialogs() = default;
    // The chosen file, or an empty text when the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filter, Replace replace = Replace::DialogAsks) = 0;
    // A name for a folder to write into, new or existing (a backup folder):
    // an existing folder named is chosen rather than entered, and whether to
    // replace what it holds is the program's question.
    virtual QString saveFolderName(QWidget* parent, const QString& title, const QString& suggested,
                                   const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
};

FileDialogs& fileDialogs();
// Installs a service (nullptr restores the real one). The caller keeps ownership.
void setFileDialogs(FileDialogs* service);

// The save dialog behind saveFolderName. Qt's own save dialog enters an
// existing folder whose name is given and calls its button "open", so an
// existing backup folder could never be chosen.
class FolderNameDialog : public QFileDialog {
    Q_OBJECT
public:
    FolderNameDialog(QWidget* parent, const QString& title, const QString& suggested,
                     const QString& filter);
    // The folder chosen, once accepted.
    QString chosen() const { return selectedFiles().value(0); }

    void accept() override;

private:
    // The existing folder that the name field names, or an empty text.
    QString namedFolder() const;
    void keepSaveCaption();
};

}  // namespace platform
