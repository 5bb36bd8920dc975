#pragma once
// Work that touches no widget and no database (file work, making memory
// ready) runs on a worker thread while the window thread takes a turn every
// so often: it repaints, and a busy window takes its input.
#include <QtGlobal>
#include <chrono>
#include <future>
#include <utility>

namespace platform {

// Runs `work` on a worker and `between` here every `stepMs` until it has
// ended; answers what `work` answered, or raises what it raised.
template <class Work, class Between>
auto RunAside(Work work, qint64 stepMs, Between between) {
    auto running = std::async(std::launch::async, std::move(work));
    while (running.wait_for(std::chrono::milliseconds(stepMs)) != std::future_status::ready)
        between();
    return running.get();
}

}  // namespace platform
