// The frame protocol over a real pseudo-terminal, against the simulated telephone.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "support/SimulatedTelephone.h"
#include "transfer/Package.h"

namespace {

std::unique_ptr<Package> openLink(const SimulatedTelephone& phone) {
    return std::make_unique<Package>(phone.portPath(), 5000, 5000, 115200, 8, 0, 0);
}

// Data without flag or escape bytes, so that a block's frame is as long as chosen.
QByteArray plainData(int size) {
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i) data[i] = char('A' + i % 26);
    return data;
}

// Receives frames until one arrives or the attempts run out.
int receive(Package& link, int attempts = 5) {
    for (int i = 0; i < attempts; ++i) {
        int n = link.ReceiveFrame();
        if (n > 0) return n;
    }
    return 0;
}

// Sends a 4900-byte block through the pseudo-terminal so that the frame (1 code byte + 4 header
// bytes + 4900 data bytes + 4 checksum bytes = 4909) is longer than 4 KiB and must be read whole
// rather than cut at a buffer edge.
TEST(PackagePty, AFrameLongerThan4KiBArrivesWhole) {
    SimulatedTelephone phone;
    ASSERT_TRUE(phone.isOpen());
    const QByteArray data = plainData(4900);
    phone.setDatabase(data);
    phone.setBlockSize(4900);
    auto link = openLink(phone);
    ASSERT_TRUE(link->ok());
    link->SendDatabaseRequest();
    // The telephone's first answer to the database request is a frame whose content is a single
    // code byte.
    ASSERT_EQ(receive(*link), 1);
    ASSERT_TRUE(link->IsDatabaseStart());
    link->SendAck();
    ASSERT_EQ(receive(*link), 1 + 4 + 4900 + 4);
    // Unescape runs before the block tests and the checksum check; with plainData it leaves the
    // length unchanged.
    link->Unescape();
    ASSERT_TRUE(link->IsDataBlock());
    EXPECT_TRUE(link->VerifyChecksum());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(link->BlockData()), link->BlockDataLength()),
              data);
}

// Seed 7 makes the 9000 bytes the same on every run, and random bytes include 0x7E, 0x7D and
// values above 0x7F, so escaping and the signed checksum are both exercised over several blocks.
TEST(PackagePty, RandomBlocksPassTheSignedChecksum) {
    SimulatedTelephone phone;
    QByteArray data(9000, 0);
    QRandomGenerator rng(7);
    for (auto& c : data) c = char(rng.bounded(256));
    phone.setDatabase(data);
    auto link = openLink(phone);
    link->SendDatabaseRequest();
    QByteArray got;
    // Every frame that is not end-of-file is acknowledged, including the database-start frame that
    // carries no data, or the telephone would not send the next one.
    for (;;) {
        ASSERT_GT(receive(*link), 0);
        if (link->IsEndOfFile()) break;
        if (link->IsDataBlock()) {
            link->Unescape();
            ASSERT_TRUE(link->VerifyChecksum());
            got += QByteArray(reinterpret_cast<const char*>(link->BlockData()),
                              link->BlockDataLength());
        }
        link->SendAck();
    }
    EXPECT_EQ(got, data);
}

// hangUpInBlock = 0 makes the telephone hang up while sending its first data block; the start
// frame still arrives, and the next read must report failure instead of waiting.
TEST(PackagePty, AHangUpMidFrameReadsAsAFailure) {
    SimulatedTelephone phone;
    phone.setDatabase(plainData(3000));
    SimulatedTelephone::Faults faults;
    faults.hangUpInBlock = 0;
    phone.setFaults(faults);
    auto link = openLink(phone);
    link->SendDatabaseRequest();
    ASSERT_EQ(receive(*link), 1);
    link->SendAck();
    int n = 0;
    // Reads until ReceiveFrame returns anything other than 0, at most five times, so a -1 is seen
    // as soon as the hang-up is noticed.
    for (int i = 0; i < 5 && n == 0; ++i) n = link->ReceiveFrame();
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(link->LinkLost());
    // After a lost link, Read fails at once, even for a zero-length request.
    EXPECT_EQ(link->Read(nullptr, 0), -1);
}

// While the first link holds the port a second open fails; resetting the first link closes the
// port, after which a new open succeeds.
TEST(PackagePty, ThePortIsForOneUserAtATime) {
    SimulatedTelephone phone;
    auto first = openLink(phone);
    ASSERT_TRUE(first->ok());
    auto second = openLink(phone);
    EXPECT_FALSE(second->ok());
    first.reset();
    EXPECT_TRUE(openLink(phone)->ok());
}

// The short serial read wait set here keeps the silence rule quick; it is set back to 0 at the end
// so later tests use the normal wait.
TEST(PackagePty, ASilentTelephoneGetsAResendAfterTheCountedReads) {
    platform::setSerialReadWaitForTesting(2);
    SimulatedTelephone phone;
    SimulatedTelephone::Faults faults;
    faults.silent = true;
    phone.setFaults(faults);
    auto link = openLink(phone);
    EXPECT_EQ(link->ReceiveFrame(), 0);
    ASSERT_TRUE(phone.waitUntil([&] { return !phone.commandsReceived().isEmpty(); }, 1000));
    // The telephone records each command's content without flags, so the resend request arrives as
    // the single code byte 0x1F.
    EXPECT_EQ(phone.commandsReceived().first(), QByteArray(1, '\x1F'));
    platform::setSerialReadWaitForTesting(0);
}

}  // namespace
