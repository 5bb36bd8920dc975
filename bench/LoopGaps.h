#pragma once
// The longest time the window thread's event loop went without a turn while
// some work ran, from its start to its end: how long the window could not
// repaint or take input. A zero-interval timer fires at every turn that lets
// pending messages run.
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

class LoopGaps {
public:
    explicit LoopGaps(const std::function<void()>& work) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        const auto turn = [&] {
            const auto now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longestMs_) {
                longestMs_ = gap;
                longestEndedMs_ = std::chrono::duration<double, std::milli>(now - start).count();
            }
            last = now;
        };
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, turn);
        timer.start();
        work();
        timer.stop();
        turn();
    }
    double longestMs() const { return longestMs_; }
    // When, from the start of the work, the longest gap ended.
    double longestEndedMs() const { return longestEndedMs_; }

    // The figure a bench shows beside its goal.
    static constexpr double kGoalMs = 200;

private:
    double longestMs_ = 0;
    double longestEndedMs_ = 0;
};
