#pragma once
// Test doubles for the clock and the desktop's "open" action, each installed
// for the lifetime of a test.
#include <QDateTime>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/DesktopShell.h"

// A clock that shows the time it was set to until moved.
class FakeClock : public platform::Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)));
    ~FakeClock() override;
    QDateTime now() const override { return now_; }
    void set(const QDateTime& time) { now_ = time; }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};

// Records every target instead of opening it.
class RecordingDesktopShell : public platform::DesktopShell {
public:
    RecordingDesktopShell();
    ~RecordingDesktopShell() override;
    bool open(const QString& target) override {
        opened.append(target);
        return true;
    }
    QStringList opened;
};
