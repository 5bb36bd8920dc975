/*
 * Serves the file dialogs through Qt widgets behind a replaceable FileDialogs service, which
 * setFileDialogs swaps for tests. Save and open use QFileDialog's static calls. Folder choice runs
 * a FolderNameDialog: a non-native save dialog whose accept closes on an existing folder that the
 * name field names instead of entering it. It also restores the save caption, through queued
 * slots, after each event on which Qt relabels its button.
 */
#include "platform/FileDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace platform {

namespace {

class WidgetFileDialogs : public FileDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter, Replace replace) override {
        // ProgramAsks turns off Qt's overwrite question so the user is never asked twice.
        return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                            replace == Replace::ProgramAsks
                                                ? QFileDialog::DontConfirmOverwrite
                                                : QFileDialog::Options());
    }
    QString saveFolderName(QWidget* parent, const QString& title, const QString& suggested,
                           const QString& filter) override {
        FolderNameDialog dialog(parent, title, suggested, filter);
        return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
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

FolderNameDialog::FolderNameDialog(QWidget* parent, const QString& title, const QString& suggested,
                                   const QString& filter)
    : QFileDialog(parent, title, QString(), filter) {
    // Only Qt's own dialog runs the accept() below.
    setOptions(DontUseNativeDialog | DontConfirmOverwrite);
    setAcceptMode(AcceptSave);
    setFileMode(AnyFile);
    const QFileInfo place(suggested);
    // The suggestion is split so the dialog opens in its folder with its last name already in the
    // field.
    setDirectory(place.absolutePath());
    selectFile(place.fileName());
    // Qt renames the button after each of these; the name of an existing
    // folder keeps "save", since saving there is what the button does.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &FolderNameDialog::keepSaveCaption,
                Qt::QueuedConnection);
    connect(this, &QFileDialog::currentChanged, this, &FolderNameDialog::keepSaveCaption,
            Qt::QueuedConnection);
    connect(this, &QFileDialog::directoryEntered, this, &FolderNameDialog::keepSaveCaption,
            Qt::QueuedConnection);
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, &FolderNameDialog::keepSaveCaption,
                Qt::QueuedConnection);
    // A zero timer covers the first caption, set once construction and the first directory load
    // are done.
    QTimer::singleShot(0, this, &FolderNameDialog::keepSaveCaption);
}

QString FolderNameDialog::namedFolder() const {
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || name->text().isEmpty()) return {};
    // With directory /home/u and field "backup" this gives /home/u/backup, kept only when
    // selectedFiles agrees and it is an existing folder.
    const QString path = QDir::cleanPath(directory().absoluteFilePath(name->text()));
    const QStringList files = selectedFiles();
    // A folder picked in the list (the field still names another) is entered.
    if (files.size() != 1 || QDir::cleanPath(files.first()) != path) return {};
    return QFileInfo(path).isDir() ? path : QString();
}

void FolderNameDialog::accept() {
    // With no named folder, Qt's accept enters a folder or accepts a file; otherwise
    // QDialog::accept closes as accepted, skipping the entering.
    if (namedFolder().isEmpty()) {
        QFileDialog::accept();
        return;
    }
    QDialog::accept();
}

void FolderNameDialog::keepSaveCaption() {
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    // Only a named existing folder changes the button; the Accept label is the save caption set by
    // AcceptSave, and enabling undoes a disabled state Qt may have left.
    if (!save || namedFolder().isEmpty()) return;
    save->setText(labelText(Accept));
    save->setEnabled(true);
}

}  // namespace platform
