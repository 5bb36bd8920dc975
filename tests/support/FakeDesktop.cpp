/*
 * Each double installs itself as the platform's clock or desktop shell when constructed and
 * removes the hook when destroyed.
 */
#include "support/FakeDesktop.h"

#include <utility>

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {
    platform::setClock(this);
}

FakeClock::~FakeClock() {
    platform::setClock(nullptr);
}

RecordingDesktopShell::RecordingDesktopShell() {
    platform::setDesktopShell(this);
}

RecordingDesktopShell::~RecordingDesktopShell() {
    platform::setDesktopShell(nullptr);
}
