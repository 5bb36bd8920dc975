#pragma once
// A long job on the window thread (a tree rebuild, a folder copy, a list save)
// lets its window repaint between steps. The window then also takes what the
// user does meanwhile, instead of holding it back and replaying it after the
// job: a click or key on the busy window is taken and starts nothing, because
// a command started in the middle of the job would work on what the job is
// rebuilding. The pointer shows that the window is busy; a request to close
// the window is carried out once the job has ended. A window of its own that
// starts commands (a player) is held too while any job runs. Other windows (a
// message box, another dialog) take their input as usual. A busy window is a job
// running (JobGate): timers and queued calls that would start another wait.
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/JobGate.h"

namespace platform {

class BusyWindow {
public:
    // Marks `window` busy until the scope ends; scopes may nest.
    explicit BusyWindow(QWidget* window);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // Lets the windows repaint and take their events, once, between two steps
    // of a job. Outside a busy scope, input is held back for after the job.
    static void TakeEvents();

    // Holds the input of `window` whenever a job runs, for as long as it lives.
    static void HoldDuringJobs(QWidget* window);

    // True while some window is busy.
    static bool Active();

    // Takes back the close request held for `window`, for a caller that must
    // carry it out later than the end of the job (a send would be stopped by
    // it); true when there was one.
    static bool TakeHeldClose(QWidget* window);

    // For a job that can be stopped (a copy on a worker): a request to close
    // the window asks `ask` at once; when it answers false the request is
    // dropped, else it is carried out once the job has ended.
    void AskOnClose(std::function<bool()> ask);
    // Input to `widget` gets through while this scope lasts: a command that
    // answers for itself during the job (and refuses what would disturb it).
    void Admit(QWidget* widget);

private:
    JobScope job_;
    QPointer<QWidget> window_;
    bool registered_ = false;
    bool hadCursor_ = false;
    QCursor cursor_;
};

}  // namespace platform
