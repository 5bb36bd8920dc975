#pragma once
// Message boxes, beeps and the request to end the application go through one
// service, so tests can script the answers and record every box.
#include <QString>

namespace platform {

// Button sets and icons, with the values the message-box flags have always had.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_BUTTONMASK = 0x0F;
constexpr unsigned MB_ICONMASK = 0xF0;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a modal box and answers the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
    // A Yes/No box left by Escape or by its frame's close answers IDCANCEL.
    virtual int showMessage(const QString& text, const QString& caption, unsigned flags) = 0;
    virtual void beep() = 0;
    // Asks the application to end once control returns to the event loop.
    virtual void terminateApplication() = 0;
};

// The service in use; the real one unless a test installed another.
MessageService& messages();
// Installs a service (nullptr restores the real one). The caller keeps ownership.
void setMessageService(MessageService* service);

// Shorthand for the common call.
inline int MessageBox(const QString& text, const QString& caption, unsigned flags) {
    return messages().showMessage(text, caption, flags);
}

}  // namespace platform
