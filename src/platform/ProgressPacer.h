#pragma once
// Long jobs on the window thread (tree rebuilds, exports, imports, backups)
// report progress per row or per file. Repainting a bar that often costs more
// than the work itself, so a job asks the pacer whether a step is worth
// showing: only after about 1 % of the work and 50 ms have both passed since
// the last one shown, and always at the end.
#include <QtGlobal>
#include <functional>

namespace platform {

class ProgressPacer {
public:
    // Milliseconds from any fixed origin; tests pass a hand-moved clock.
    using MillisecondClock = std::function<qint64()>;

    explicit ProgressPacer(qint64 total = 0, MillisecondClock clock = {});

    // Starts over for a job of `total` units; the next step is shown.
    void restart(qint64 total);
    // True when `done` units should be shown now (and remembers it as shown).
    bool due(qint64 done);

    qint64 total() const { return total_; }

    static constexpr qint64 kMinimumIntervalMs = 50;

private:
    MillisecondClock clock_;
    qint64 total_ = 0;
    qint64 unitsPerStep_ = 1;
    qint64 lastShownDone_ = -1;
    qint64 lastShownAt_ = 0;
};

}  // namespace platform
