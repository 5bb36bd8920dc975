#include "platform/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

namespace platform {

namespace {

class WidgetMessageService : public MessageService {
public:
    int showMessage(const QString& text, const QString& caption, unsigned flags) override {
        QMessageBox box;
        box.setWindowTitle(caption);
        box.setText(text);
        switch (flags & MB_ICONMASK) {
            case MB_ICONERROR:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONWARNING:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONINFORMATION:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        switch (flags & MB_BUTTONMASK) {
            case MB_OKCANCEL:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                box.setDefaultButton(QMessageBox::Ok);
                break;
            case MB_YESNO: {
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                box.setDefaultButton(QMessageBox::Yes);
                // Escape and the frame's close answer neither: a hidden
                // button takes them, so that they never count as No.
                QPushButton* away = box.addButton(QMessageBox::Cancel);
                away->hide();
                box.setEscapeButton(away);
                break;
            }
            default:
                box.setStandardButtons(QMessageBox::Ok);
                break;
        }
        switch (box.exec()) {
            case QMessageBox::Cancel:
                return IDCANCEL;
            case QMessageBox::Yes:
                return IDYES;
            case QMessageBox::No:
                return IDNO;
            default:
                // Closing the box by its frame answers as the "no" button does.
                if ((flags & MB_BUTTONMASK) == MB_OKCANCEL && box.clickedButton() == nullptr)
                    return IDCANCEL;
                return IDOK;
        }
    }
    void beep() override { QApplication::beep(); }
    // quit() would first ask every window to close and give up when one
    // refuses (the login window does before the first login), so the event
    // loop is left directly; the window set is destroyed after the loop.
    void terminateApplication() override {
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
    }
};

MessageService* installed = nullptr;

}  // namespace

MessageService& messages() {
    static WidgetMessageService real;
    return installed ? *installed : real;
}

void setMessageService(MessageService* service) {
    installed = service;
}

}  // namespace platform
