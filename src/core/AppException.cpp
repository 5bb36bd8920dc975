/*
 * Shows an AppException as a message box whose caption and icon follow its level, then resets it.
 */
#include "core/AppException.h"

#include "platform/MessageService.h"

void AppException::Show() {
    using namespace platform;
    QString caption;
    unsigned flags = MB_OK;
    switch (level) {
        case 1: caption = QStringLiteral("严重错误！"); flags |= MB_ICONERROR; break;
        case 2: caption = QStringLiteral("错误！"); flags |= MB_ICONWARNING; break;
        case 3: caption = QStringLiteral("警告！"); flags |= MB_ICONWARNING; break;
        default: Clear(); return;
    }
    messages().beep();
    messages().showMessage(message, caption, flags);
    // Only level 1 asks the application to end, and only after the box has been shown.
    if (level == 1) messages().terminateApplication();
    Clear();
}

void AppException::Clear() {
    level = 0;
    message.clear();
}
