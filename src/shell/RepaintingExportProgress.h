#pragma once
// A list export of a hundred thousand rows runs on the window thread for a
// good part of a second. While one of these lives, the exports' steps go on
// to the receiver registered before it (the main window's bar), and every
// so often the window's pending messages run, so it repaints between rows.
#include <QElapsedTimer>

#include "database/ExportProgress.h"

namespace shell {

class RepaintingExportProgress : public ExportProgress {
public:
    // Without showSteps the steps go to no one: the window only repaints.
    explicit RepaintingExportProgress(bool showSteps = true);
    ~RepaintingExportProgress() override;
    RepaintingExportProgress(const RepaintingExportProgress&) = delete;
    RepaintingExportProgress& operator=(const RepaintingExportProgress&) = delete;

    void ProgressStart(int maximum) override;
    void ProgressStep() override;
    void ProgressReset() override;
    bool ShowsSteps() const override { return shownTo_ && shownTo_->ShowsSteps(); }
    // Lets the window's messages run when the interval has passed since they last did.
    void RepaintWhenDue();

    // The longest the window is left without its messages between two rows.
    static constexpr qint64 kIntervalMs = 50;

private:
    ExportProgress* previous_;
    ExportProgress* shownTo_;
    QElapsedTimer sinceRepaint_;
    unsigned rows_ = 0;
};

}  // namespace shell
