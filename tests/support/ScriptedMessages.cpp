/*
 * Records each box and runs the whileShown hook, then answers. OK-only boxes get IDOK and take no
 * queued answer. Question boxes take the next queued answer; with none queued, they count as
 * unanswered and get IDNO for Yes/No, or IDCANCEL otherwise.
 */
#include "support/ScriptedMessages.h"

#include <QStringList>

int ScriptedMessages::showMessage(const QString& text, const QString& caption, unsigned flags) {
    boxes.append({text, caption, flags});
    // The hook runs before the button check, so it sees every box, OK-only ones included.
    if (whileShown) whileShown(boxes.back());
    const unsigned buttons = flags & platform::MB_BUTTONMASK;
    if (buttons == platform::MB_OK) return platform::IDOK;
    if (answers_.empty()) {
        ++unanswered;
        return buttons == platform::MB_YESNO ? platform::IDNO : platform::IDCANCEL;
    }
    const int id = answers_.front();
    answers_.pop_front();
    return id;
}

QStringList ScriptedMessages::texts() const {
    QStringList out;
    for (const RecordedBox& box : boxes) out.append(box.text);
    return out;
}
