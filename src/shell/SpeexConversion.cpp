/*
 * Converts one Speex recording to WAV on its own thread and reports the share done, in whole
 * percent, as signals tagged with the job number.
 */
#include "shell/SpeexConversion.h"

#include "shell/recordPlay.h"

SpeexConversion::SpeexConversion(int job, const QString& source, const QString& target)
    : job_(job), source_(source), target_(target) {}

// Stops and joins the thread before its members are destroyed, so run never outlives the object.
SpeexConversion::~SpeexConversion() {
    stopAndWait();
}

void SpeexConversion::stopAndWait() {
    stop_ = true;
    wait();
}

void SpeexConversion::run() {
    int shown = -1;
    // A signal goes out only when the whole percent changes; for example, 512 of 2048 bytes gives
    // 25. A source of size 0 reports 100.
    const platform::SpeexProgress progress{&stop_, [&](qint64 read, qint64 size) {
                                               const int percent =
                                                   size > 0 ? int(read * 100 / size) : 100;
                                               if (percent == shown) return;
                                               shown = percent;
                                               emit progressed(job_, percent);
                                           }};
    const bool ok = TSpeex().SpeexToWav(source_, target_, progress);
    // A stopped run reports failure even when the conversion itself returned true.
    emit converted(job_, ok && !stop_);
}
