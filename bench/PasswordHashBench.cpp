// What one login and one password change cost: hashing a password with a
// fresh salt, and verifying a typed password against the stored hash.
#include <benchmark/benchmark.h>

#include "shell/UserPassword.h"

namespace {

void BM_HashPassword(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(shell::HashPassword(QStringLiteral("密码1234")));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond);

void BM_VerifyPassword(benchmark::State& state) {
    const QString stored = shell::HashPassword(QStringLiteral("密码1234"));
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::PasswordMatches(QStringLiteral("密码1234"), stored, {}));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

void BM_VerifyOldScramble(benchmark::State& state) {
    const QByteArray key = "C:\\Program Files\\telcompanion\\telcompanion.exe";
    const QString stored = QString::fromLatin1(shell::OldScramble("pass1234", key));
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::PasswordMatches(QStringLiteral("pass1234"), stored, key));
}
BENCHMARK(BM_VerifyOldScramble);

}  // namespace

BENCHMARK_MAIN();
