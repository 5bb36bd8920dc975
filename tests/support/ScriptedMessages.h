#pragma once
// A message service that answers from a script and records every box.
// Install it for the lifetime of a test with ScopedScriptedMessages.
#include <QList>
#include <QString>
#include <deque>
#include <functional>

#include "platform/MessageService.h"

struct RecordedBox {
    QString text;
    QString caption;
    unsigned flags = 0;
    unsigned buttons() const { return flags & platform::MB_BUTTONMASK; }
    unsigned icon() const { return flags & platform::MB_ICONMASK; }
};

class ScriptedMessages : public platform::MessageService {
public:
    // Queues the answer for the next box that asks a question (OK/Cancel or
    // Yes/No). Boxes with only an OK button need no answer and take none.
    // IDCANCEL to a Yes/No box is the box left by Escape or by its frame.
    void answer(int id) { answers_.push_back(id); }

    int showMessage(const QString& text, const QString& caption, unsigned flags) override;
    void beep() override { ++beeps; }
    void terminateApplication() override { ++terminations; }

    // Runs while each box is up, before it is answered: what the windows show
    // behind a question.
    std::function<void(const RecordedBox&)> whileShown;

    QList<RecordedBox> boxes;
    int beeps = 0;
    int terminations = 0;
    // Question boxes shown with no answer queued (they answer Cancel or No).
    int unanswered = 0;
    size_t pendingAnswers() const { return answers_.size(); }
    QStringList texts() const;

private:
    std::deque<int> answers_;
};

class ScopedScriptedMessages : public ScriptedMessages {
public:
    ScopedScriptedMessages() { platform::setMessageService(this); }
    ~ScopedScriptedMessages() override { platform::setMessageService(nullptr); }
};
