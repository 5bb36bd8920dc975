/*
 * Runs one test of this same program as a child process with extra environment variables and
 * reports whether SIGKILL ended it. In the child, KillWhen starts a thread that keeps checking a
 * condition and sends SIGKILL to its own process once the condition holds. Its destructor stops
 * and joins that thread.
 */
#include "support/KilledChild.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

bool RunKilledChild(const char* filter,
                    const std::vector<std::pair<const char*, QString>>& variables) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) env.insert(QString::fromLatin1(name), value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    // A child still running after two minutes is killed here and counts as not killed by its own
    // step.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    // Both checks must pass; a normal exit or a crash with any other code answers false.
    return child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL;
}

KillWhen::KillWhen(std::function<bool()> condition)
    : thread_([this, condition = std::move(condition)] {
          // The loop has no sleep, so the kill follows the condition as closely as it can; done_
          // is how the destructor ends it.
          while (!done_.load())
              if (condition()) ::kill(::getpid(), SIGKILL);
      }) {}

KillWhen::~KillWhen() {
    done_ = true;
    thread_.join();
}
