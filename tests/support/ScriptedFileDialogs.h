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
};

class ScopedScriptedFileDialogs : public platform::FileDialogs {
public:
    ScopedScriptedFileDialogs() { platform::setFileDialogs(this); }
    ~ScopedScriptedFileDialogs() override { platform::setFileDialogs(nullptr); }

    void answer(const QString& file) { answers_.push_back(file); }

    QString saveFileName(QWidget*, const QString& title, const QString& suggested,
                         const QString& filter) override {
        return take(title, suggested, filter);
    }
    QString openFileName(QWidget*, const QString& title, const QString& folder,
                         const QString& filter) override {
        return take(title, folder, filter);
    }

    QList<AskedDialog> asked;

private:
    QString take(const QString& title, const QString& suggested, const QString& filter) {
        asked.append({title, suggested, filter});
        if (answers_.empty()) return QString();
        const QString file = answers_.front();
        answers_.pop_front();
        return file;
    }
    std::deque<QString> answers_;
};
