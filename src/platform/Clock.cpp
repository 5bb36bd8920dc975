/*
 * Hands out the clock installed through setClock when one is set, else a system clock reading the
 * current local time.
 */
#include "platform/Clock.h"

namespace platform {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

Clock* installed = nullptr;

}  // namespace

Clock& clock() {
    static SystemClock real;
    return installed ? *installed : real;
}

void setClock(Clock* clock) {
    installed = clock;
}

}  // namespace platform
