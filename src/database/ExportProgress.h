#pragma once
// Where the list exports report their progress: the main window's progress
// bar. The window registers itself; with nothing registered the exports
// report to no one.

class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    // Maximum := rows, position := 0.
    virtual void ProgressStart(int maximum) = 0;
    // Advance by one row.
    virtual void ProgressStep() = 0;
    // Position := 0.
    virtual void ProgressReset() = 0;
    // False when the steps go to no one: the rows are then not counted
    // before they are read, which takes a query of its own.
    virtual bool ShowsSteps() const { return true; }
};

// The registered receiver, or null.
ExportProgress* exportProgress();
// Registers a receiver (null unregisters); answers the one it replaces.
ExportProgress* setExportProgress(ExportProgress* receiver);

// Registers a receiver for one scope and puts the earlier one back.
class ScopedExportProgress {
public:
    explicit ScopedExportProgress(ExportProgress* receiver)
        : previous_(setExportProgress(receiver)) {}
    ~ScopedExportProgress() { setExportProgress(previous_); }
    ScopedExportProgress(const ScopedExportProgress&) = delete;
    ScopedExportProgress& operator=(const ScopedExportProgress&) = delete;

private:
    ExportProgress* previous_;
};
