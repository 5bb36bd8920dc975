#pragma once
// The main of a benchmark program whose code needs a Qt application object.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <functional>

#define QT_BENCHMARK_MAIN_WITH(Application)                 \
    int main(int argc, char** argv) {                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        Application app(argc, argv);                        \
        benchmark::Initialize(&argc, argv);                 \
        benchmark::RunSpecifiedBenchmarks();                \
        benchmark::Shutdown();                              \
        return 0;                                           \
    }

#define QT_BENCHMARK_MAIN() QT_BENCHMARK_MAIN_WITH(QCoreApplication)
// For code that makes widgets: a full application on the offscreen platform.
#define QT_WIDGETS_BENCHMARK_MAIN() QT_BENCHMARK_MAIN_WITH(QApplication)

// For window benchmarks that build what they measure once: setUp runs before the benchmarks,
// tearDown after them, both with the application object alive.
inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& setUp,
                               const std::function<void()>& tearDown) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    return 0;
}
