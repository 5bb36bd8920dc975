#pragma once
// The main of a benchmark program whose code needs a Qt application object.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#define QT_BENCHMARK_MAIN()                          \
    int main(int argc, char** argv) {                \
        QCoreApplication app(argc, argv);            \
        benchmark::Initialize(&argc, argv);          \
        benchmark::RunSpecifiedBenchmarks();         \
        benchmark::Shutdown();                       \
        return 0;                                    \
    }
