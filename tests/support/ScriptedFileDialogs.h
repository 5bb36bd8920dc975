#pragma once
// File dialogs that answer from a script and record what they were asked.
// An empty answer (or none queued) is a cancelled dialog.
#include <QList>
#include <QString>
#include <deque>

#include "platform/FileDialogs.h"

struct AskedDialog {
    QString title;
    QString suggested;  // the suggested file, or the folder of an open dialog
    QString filter;
    // A save dialog that leaves the question before replacing to the program.
    bool programAsks = false;
    // A save dialog for a folder name (an existing folder can be chosen).
    bool folder = false;
};

class ScopedScriptedFileDialogs : public platform::FileDialogs {
public:
    ScopedScriptedFileDialogs() { platform::setFileDialogs(this); }
    ~ScopedScriptedFileDialogs() override { platform::setFileDialogs(nullptr); }

    void answer(const QString& file) { answers_.push_back(file); }
    // Answers with what the dialog suggests, as a user who only confirms.
    void acceptSuggestion() { answers_.push_back(kSuggestion); }

    QString saveFileName(QWidget*, const QString& title, const QString& suggested,
                         const QString& filter, Replace replace) override {
        return take({title, suggested, filter, replace == Replace::ProgramAsks, false});
    }
    QString saveFolderName(QWidget*, const QString& title, const QString& suggested,
                           const QString& filter) override {
        return take({title, suggested, filter, true, true});
    }
    QString openFileName(QWidget*, const QString& title, const QString& folder,
                         const QString& filter) override {
        return take({title, folder, filter});
    }

    QList<AskedDialog> asked;

private:
    QString take(const AskedDialog& dialog) {
        asked.append(dialog);
        if (answers_.empty()) return QString();
        const QString file = answers_.front();
        answers_.pop_front();
        return file == kSuggestion ? dialog.suggested : file;
    }
    static inline const QString kSuggestion = QStringLiteral("\x01suggestion");
    std::deque<QString> answers_;
};
