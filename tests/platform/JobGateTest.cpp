// One job at a time: a call that would start a job while another runs waits
// until that one has ended, in the order the calls came.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/JobGate.h"

namespace {

using platform::JobRunning;
using platform::JobScope;
using platform::RunWhenNoJob;

TEST(JobGate, ACallRunsAtOnceOnlyWhenNoJobRuns) {
    QObject context;
    QStringList ran;
    RunWhenNoJob(&context, [&] { ran << "idle"; });
    EXPECT_EQ(ran, QStringList{"idle"});
    {
        const JobScope outer;
        {
            const JobScope inner;
            RunWhenNoJob(&context, [&] { ran << "first"; });
        }
        // The inner scope is part of the outer job: nothing runs yet.
        EXPECT_TRUE(JobRunning());
        RunWhenNoJob(&context, [&] { ran << "second"; });
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, QStringList{"idle"});
    }
    EXPECT_FALSE(JobRunning());
    // Not on the ending job's stack, but from the event loop.
    EXPECT_EQ(ran, QStringList{"idle"});
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"idle", "first", "second"}));
}

TEST(JobGate, AWaitingCallWaitsAgainForAJobStartedBeforeItsTurn) {
    QObject context;
    QStringList ran;
    {
        const JobScope job;
        RunWhenNoJob(&context, [&] { ran << "waited"; });
    }
    {
        // A job that starts before the event loop turns keeps the call waiting.
        const JobScope next;
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.isEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"waited"});
}

TEST(JobGate, ACallWhoseContextHasGoneIsDropped) {
    auto context = std::make_unique<QObject>();
    bool ran = false;
    {
        const JobScope job;
        RunWhenNoJob(context.get(), [&] { ran = true; });
        context.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
