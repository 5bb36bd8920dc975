#pragma once
// The wall clock, behind a seam so that timer handlers can be driven by tests
// with a clock that stands still or moves by hand.
#include <QDateTime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The clock in use; the system's local time unless a test installed another.
Clock& clock();
// Installs a clock (nullptr restores the real one). The caller keeps ownership.
void setClock(Clock* clock);

}  // namespace platform
