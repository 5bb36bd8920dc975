/*
 * Decides whether a progress step is shown. Outside the first call after restart and the first
 * call reaching total, a step must advance at least unitsPerStep_ units and kMinimumIntervalMs
 * past the last shown one.
 */
#include "platform/ProgressPacer.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

ProgressPacer::MillisecondClock monotonicClock() {
    // The lambda holds the shared timer, so every copy of the clock keeps it alive.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}  // namespace

ProgressPacer::ProgressPacer(qint64 total, MillisecondClock clock)
    : clock_(clock ? std::move(clock) : monotonicClock()) {
    restart(total);
}

void ProgressPacer::restart(qint64 total) {
    total_ = std::max<qint64>(0, total);
    // E.g. total 250 gives 2 units per step; any total below 200 gives 1.
    unitsPerStep_ = std::max<qint64>(1, total_ / 100);
    lastShownDone_ = -1;
    lastShownAt_ = 0;
}

bool ProgressPacer::due(qint64 done) {
    const bool first = lastShownDone_ < 0;
    const bool end = total_ > 0 && done >= total_ && lastShownDone_ < total_;
    // Most steps end here, without reading the clock: a job asks once a row.
    if (!first && !end && done - lastShownDone_ < unitsPerStep_) return false;
    const qint64 now = clock_();
    if (!first && !end && now - lastShownAt_ < kMinimumIntervalMs) return false;
    lastShownDone_ = done;
    lastShownAt_ = now;
    return true;
}

}  // namespace platform
