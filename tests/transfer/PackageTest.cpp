// The frame protocol over a port in memory: replies, framing, checksums,
// escaping and the rules for silence, stops and long requests.
#include <gtest/gtest.h>

#include "support/MemorySerialPort.h"
#include "transfer/Package.h"

namespace {

// Builds each test's Package on a MemorySerialPort that shares one MemoryPortState with the
// fixture, so tests can queue input and inspect what was written after the Package has taken the
// port.
class PackageTest : public ::testing::Test {
protected:
    PackageTest()
        : state(std::make_shared<MemoryPortState>()),
          link(std::make_unique<MemorySerialPort>(state)) {}

    // Appends the decoded bytes to the pending input, so repeated calls queue bytes one after
    // another.
    void queue(const char* hex) { state->input += bytesFromHex(hex); }
    // contentLength is -1 after a failed frame, so the length is clamped to 0 before copying.
    QByteArray content() const {
        return QByteArray(reinterpret_cast<const char*>(link.content()),
                          std::max(link.contentLength(), 0));
    }

    // Declared before link, so it is constructed first; link's initializer uses it.
    std::shared_ptr<MemoryPortState> state;
    Package link;
};

// One received frame: wire is the hex including flags, length is what ReceiveFrame must return
// (the content bytes between the flags), and truth lists which predicates must hold.
struct ReplyCase {
    const char* name;
    const char* wire;
    int length;
    const char* truth;  // one letter per test: R D E S F B N K (ready, data, eof, stop,
                        // file accepted, database start, nak, skip) that must hold
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyTest : public PackageTest, public ::testing::WithParamInterface<ReplyCase> {};

// Each predicate must be true exactly when its letter is in truth; an empty truth means the frame
// is counted but no predicate accepts it.
TEST_P(ReplyTest, RecognisedByFirstByteAndLength) {
    const ReplyCase& c = GetParam();
    queue(c.wire);
    EXPECT_EQ(link.ReceiveFrame(), c.length);
    const QByteArray truth(c.truth);
    EXPECT_EQ(link.IsReady(), truth.contains('R'));
    EXPECT_EQ(link.IsDataBlock(), truth.contains('D'));
    EXPECT_EQ(link.IsEndOfFile(), truth.contains('E'));
    EXPECT_EQ(link.IsStop(), truth.contains('S'));
    EXPECT_EQ(link.IsFileAccepted(), truth.contains('F'));
    EXPECT_EQ(link.IsDatabaseStart(), truth.contains('B'));
    EXPECT_EQ(link.IsNak(), truth.contains('N'));
    EXPECT_EQ(link.IsSkip(), truth.contains('K'));
}

// A reply code followed by extra bytes is not recognised, except block and file-accepted codes,
// which may carry more; 7E7E gives length 0, and a byte that is not a flag starts no frame.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"Ready", "7E027E", 1, "R"}, ReplyCase{"ReadyTooLong", "7E02027E", 2, ""},
        ReplyCase{"FirstBlock", "7E03AABB7E", 3, "D"},
        ReplyCase{"NextBlockOneByte", "7E047E", 1, "D"}, ReplyCase{"EndOfFile", "7E057E", 1, "E"},
        ReplyCase{"EndOfFileTooLong", "7E05007E", 2, ""}, ReplyCase{"Stop", "7E067E", 1, "S"},
        ReplyCase{"StopTooLong", "7E06067E", 2, ""},
        ReplyCase{"FileAccepted", "7E1441427E", 3, "F"},
        ReplyCase{"FileAcceptedAlone", "7E147E", 1, "F"},
        ReplyCase{"DatabaseStart", "7E157E", 1, "B"},
        ReplyCase{"DatabaseStartTooLong", "7E15157E", 2, ""}, ReplyCase{"Nak", "7E1F7E", 1, "N"},
        ReplyCase{"NakTooLong", "7E1F017E", 2, ""}, ReplyCase{"Skip", "7E217E", 1, "K"},
        ReplyCase{"SkipTooLong", "7E21017E", 2, ""}, ReplyCase{"OtherCode", "7E307E", 1, ""},
        ReplyCase{"EmptyFrame", "7E7E", 0, ""}, ReplyCase{"NotAFlag", "05", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The two junk bytes each cost one call returning 0; only the third call reaches the flag and
// reads the frame.
TEST_F(PackageTest, JunkBeforeAFrameIsConsumedOneByteAtATime) {
    queue("41427E057E");
    EXPECT_EQ(link.ReceiveFrame(), 0);
    EXPECT_EQ(link.ReceiveFrame(), 0);
    EXPECT_EQ(link.ReceiveFrame(), 1);
    EXPECT_TRUE(link.IsEndOfFile());
}

// A read takes everything queued, so the second frame is gone from the input and never returned.
TEST_F(PackageTest, OfTwoFramesQueuedTogetherTheSecondIsLost) {
    queue("7E057E7E067E");
    EXPECT_EQ(link.ReceiveFrame(), 1);
    EXPECT_TRUE(link.IsEndOfFile());
    EXPECT_TRUE(state->input.isEmpty());
}

// With nothing queued, ReceiveFrame makes exactly kSilentReads empty reads and then writes one
// resend request frame.
TEST_F(PackageTest, SilenceAsksForAResendAfterTheCountedEmptyReads) {
    EXPECT_EQ(link.ReceiveFrame(), 0);
    EXPECT_EQ(state->emptyReads, Package::kSilentReads);
    EXPECT_EQ(hexBytes(state->written()), "7E 1F 7E");
}

// LateInput has its own state member beside the base class's, so it is set after construction.
TEST_F(PackageTest, AByteJustBeforeTheSilenceRuleEndsTheWait) {
    // 100 empty reads are tolerated; the byte that follows starts the frame.
    struct LateInput : MemorySerialPort {
        using MemorySerialPort::MemorySerialPort;
        // Every read call is counted; on the kSilentReads-th call a ready frame is queued before
        // the base read, so the wait ends without a resend.
        int read(uint8_t* b, int n) override {
            if (++calls == Package::kSilentReads) state->input += bytesFromHex("7E027E");
            return MemorySerialPort::read(b, n);
        }
        std::shared_ptr<MemoryPortState> state;
        int calls = 0;
    };
    auto port = std::make_unique<LateInput>(state);
    port->state = state;
    Package late(std::move(port));
    EXPECT_EQ(late.ReceiveFrame(), 1);
    EXPECT_TRUE(late.IsReady());
    EXPECT_TRUE(state->written().isEmpty());
}

// The frame opens and then no more bytes come; ReceiveFrame gives -1, contentLength is -1 and no
// predicate holds.
TEST_F(PackageTest, AFrameThatStopsComingBreaksOffAfterTheGap) {
    queue("7E0301");
    EXPECT_EQ(link.ReceiveFrame(), -1);
    EXPECT_EQ(link.contentLength(), -1);
    EXPECT_FALSE(link.IsDataBlock());
}

// HangingPort marks the line as hung up as soon as a read returns nothing, so the partial frame
// ends as a hang-up rather than a silence.
TEST_F(PackageTest, AHangUpMidFrameIsAFailureAndTheLinkIsLost) {
    queue("7E0301");
    struct HangingPort : MemorySerialPort {
        using MemorySerialPort::MemorySerialPort;
        int read(uint8_t* b, int n) override {
            int r = MemorySerialPort::read(b, n);
            if (r == 0) state->hungUp = true;
            return r;
        }
        std::shared_ptr<MemoryPortState> state;
    };
    auto port = std::make_unique<HangingPort>(state);
    port->state = state;
    Package hanging(std::move(port));
    EXPECT_EQ(hanging.ReceiveFrame(), -1);
    EXPECT_TRUE(hanging.LinkLost());
    // Once the link is lost, later reads give 0 and write nothing.
    EXPECT_EQ(hanging.ReceiveFrame(), 0);
    EXPECT_TRUE(state->written().isEmpty()) << "a lost line is not silence: no resend";
}

// 5201 bytes are queued; the read stops after the flag plus 4999 bytes (5000 in all), gives 0, and
// leaves 201 bytes queued.
TEST_F(PackageTest, AFrameWithoutClosingFlagWithinTheBoundGivesNothing) {
    state->input = QByteArray(1, '\x7E') + QByteArray(5200, 'A');
    EXPECT_EQ(link.ReceiveFrame(), 0);
    EXPECT_EQ(state->input.size(), 5200 - 4999);
}

// content is the hex of the frame between the flags; good is whether VerifyChecksum must accept
// it.
struct ChecksumCase {
    const char* name;
    const char* content;
    bool good;
};
void PrintTo(const ChecksumCase& c, std::ostream* os) {
    *os << c.name;
}

class ChecksumTest : public PackageTest, public ::testing::WithParamInterface<ChecksumCase> {};

// Wraps the content in flags, then unescapes before the check, so escaped checksum bytes are
// compared after unescaping.
TEST_P(ChecksumTest, SignedSumOfTheBytesBeforeIt) {
    queue(QByteArray("7E" + QByteArray(GetParam().content) + "7E").constData());
    ASSERT_GT(link.ReceiveFrame(), 0);
    link.Unescape();
    EXPECT_EQ(link.VerifyChecksum(), GetParam().good);
}

// The checksum is the four bytes after the data, high byte first, equal to the sum of the earlier
// bytes with each read as signed. PlainBlock: 0x04+0x41+0x42+0x43 = 202 = 0xCA.
// FirstBlockHeaderAndData: 3+0x11+0+(-1)+1+0x41 = 85 = 0x55. EscapedSumByte: 4+0x79 = 0x7D, so the
// sum's last byte is sent as 7D5D. EscapedFlagInData: 4+0x7E = 0x82 after unescaping.
INSTANTIATE_TEST_SUITE_P(
    Checksums, ChecksumTest,
    ::testing::Values(ChecksumCase{"PlainBlock", "0441424300 0000CA", true},
                      ChecksumCase{"WrongSum", "04414243000000CB", false},
                      // 0x04 + (signed)0x80 = 4 - 128 = -124 = 0xFFFFFF84
                      ChecksumCase{"ByteAbove7FSignedSum", "0480FFFFFF84", true},
                      // the PC's unsigned rule gives 0x84 for the same bytes
                      ChecksumCase{"ByteAbove7FUnsignedSum", "0480 00000084", false},
                      ChecksumCase{"FirstBlockHeaderAndData", "031100FF01 41 00000055", true},
                      ChecksumCase{"FirstBlockTooShort", "03000000 03", false},
                      ChecksumCase{"NextBlockTooShort", "04000004", false},
                      ChecksumCase{"EscapedSumByte", "0479 0000007D5D", true},
                      ChecksumCase{"EscapedFlagInData", "047D5E00000082", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Five content bytes arrive; Unescape turns 7D5E into 7E and 7D5D into 7D, leaving three.
TEST_F(PackageTest, UnescapeUndoesBothEscapes) {
    queue("7E047D5E7D5D7E");
    ASSERT_EQ(link.ReceiveFrame(), 5);
    EXPECT_EQ(link.Unescape(), 3);
    EXPECT_EQ(hexBytes(content()), "04 7E 7D");
}

// length is the content length passed to SendFrame; result is its expected return and the number
// of bytes written, with -1 meaning nothing is written.
struct SendFrameCase {
    const char* name;
    int length;
    int result;
};
void PrintTo(const SendFrameCase& c, std::ostream* os) {
    *os << c.name;
}

class SendFrameTest : public PackageTest, public ::testing::WithParamInterface<SendFrameCase> {};

// The body always has at least one byte so its pointer is valid even for the zero-length case.
TEST_P(SendFrameTest, KeepsToTheBound) {
    const QByteArray body(std::max(GetParam().length, 1), 'x');
    EXPECT_EQ(link.SendFrame(reinterpret_cast<const uint8_t*>(body.constData()), GetParam().length),
              GetParam().result);
    EXPECT_EQ(state->written().size(), std::max(GetParam().result, 0));
}

// Content plus two flags may be at most 5000 bytes: 4998 is sent as 5000 bytes, 4999 is refused,
// empty content is refused, and one byte becomes 3.
INSTANTIATE_TEST_SUITE_P(Bounds, SendFrameTest,
                         ::testing::Values(SendFrameCase{"Largest", 4998, 5000},
                                           SendFrameCase{"OneTooMany", 4999, -1},
                                           SendFrameCase{"Empty", 0, -1},
                                           SendFrameCase{"OneByte", 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// SendFrame writes the content as given: the 7D 5E in the body is not escaped again.
TEST_F(PackageTest, SendFrameWrapsTheContentInFlags) {
    const uint8_t body[] = {0x04, 0x7D, 0x5E};
    EXPECT_EQ(link.SendFrame(body, 3), 5);
    EXPECT_EQ(hexBytes(state->written()), "7E 04 7D 5E 7E");
}

// After SendStop, stopped() is true and frames are refused, but three-byte commands such as the
// acknowledgement are still written.
TEST_F(PackageTest, AfterAStopFramesAreRefusedButCommandsStillGo) {
    const uint8_t body[] = {0x04};
    EXPECT_EQ(link.SendStop(), 3);
    EXPECT_TRUE(link.stopped());
    EXPECT_EQ(link.SendFrame(body, 1), -1);
    EXPECT_EQ(link.SendAck(), 3);
    EXPECT_EQ(hexBytes(state->written()), "7E 06 7E 7E 17 7E");
}

// send is a pointer to the Package member that sends the command; wire is the exact bytes
// expected, code between flags.
struct CommandCase {
    const char* name;
    int (Package::*send)();
    const char* wire;
};
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandTest : public PackageTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, ThreeBytes) {
    EXPECT_EQ((link.*GetParam().send)(), 3);
    EXPECT_EQ(hexBytes(state->written()), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    ::testing::Values(CommandCase{"End", &Package::SendEnd, "7E 05 7E"},
                      CommandCase{"Stop", &Package::SendStop, "7E 06 7E"},
                      CommandCase{"Ack", &Package::SendAck, "7E 17 7E"},
                      CommandCase{"DatabaseRequest", &Package::SendDatabaseRequest, "7E 18 7E"},
                      CommandCase{"UploadStart", &Package::SendUploadStart, "7E 19 7E"},
                      CommandCase{"Nak", &Package::SendNak, "7E 1F 7E"},
                      CommandCase{"Start", &Package::SendStart, "7E 20 7E"}),
    [](const auto& info) { return std::string(info.param.name); });

// result is the total bytes SendFileRequest writes, or -1 when nothing may be sent.
struct RequestCase {
    const char* name;
    QString path;
    int result;
};
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class FileRequestTest : public PackageTest, public ::testing::WithParamInterface<RequestCase> {};

// A sent request must start with flag and code 0x14, end with a flag, and contain no other 0x7E
// byte.
TEST_P(FileRequestTest, SendsOnlyWhatFitsAndKeepsTheFrameWhole) {
    EXPECT_EQ(link.SendFileRequest(GetParam().path), GetParam().result);
    const QByteArray sent = state->written();
    if (GetParam().result < 0) {
        EXPECT_TRUE(sent.isEmpty());
        return;
    }
    EXPECT_EQ(sent.size(), GetParam().result);
    EXPECT_EQ(sent.left(2), bytesFromHex("7E14"));
    EXPECT_EQ(sent.right(1), bytesFromHex("7E"));
    EXPECT_EQ(sent.count('\x7E'), 2);
}

// At most 100 bytes go out, so a path may take 97 bytes (100 = 2 flags + code + 97). ShortPath: 26
// bytes + 3 = 29. Chinese: 16 + 4 (two characters of two bytes each) + 4 = 24, + 3 = 27. A path
// holding '~' (0x7E) is refused.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileRequestTest,
    ::testing::Values(RequestCase{"NinetySevenBytes", QString(97, 'a'), 100},
                      RequestCase{"NinetyEightBytes", QString(98, 'a'), -1},
                      RequestCase{"ShortPath", "/mnt/mmc/record/day1/a.spx", 29},
                      RequestCase{"Chinese", QString::fromUtf8("/mnt/mmc/record/录音.spx"), 27},
                      RequestCase{"HoldsFlag", "/mnt/mmc/record/a~b.spx", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Write sends 70 bytes as pieces of 32, 32 and 6.
TEST_F(PackageTest, WriteGoesOutInPiecesOf32) {
    const QByteArray bytes(70, 'z');
    EXPECT_EQ(link.Write(reinterpret_cast<const uint8_t*>(bytes.constData()), 70), 70);
    ASSERT_EQ(state->writes.size(), 3);
    EXPECT_EQ(state->writes[0].size(), 32);
    EXPECT_EQ(state->writes[1].size(), 32);
    EXPECT_EQ(state->writes[2].size(), 6);
}

// failWritesFrom = 1 makes a later piece fail; Write returns -1 and only the first piece is
// recorded.
TEST_F(PackageTest, AShortPieceEndsTheWrite) {
    state->failWritesFrom = 1;
    const QByteArray bytes(70, 'z');
    EXPECT_EQ(link.Write(reinterpret_cast<const uint8_t*>(bytes.constData()), 70), -1);
    EXPECT_EQ(state->writes.size(), 1);
}

// A pending line error makes the first count -1 and is cleared by it, so the second call reports
// the 2 queued bytes.
TEST_F(PackageTest, ALineErrorReadsAsNoCountAndIsCleared) {
    queue("7E05");
    state->pendingLineErrors = platform::kLineOverrun;
    EXPECT_EQ(link.InQueueCount(), -1);
    EXPECT_EQ(link.InQueueCount(), 2);
}

// DrainInput returns how many queued bytes it dropped.
TEST_F(PackageTest, DrainInputDropsWhatIsQueued) {
    queue("0102030405");
    EXPECT_EQ(link.DrainInput(), 5);
    EXPECT_TRUE(state->input.isEmpty());
}

// On a failed open, commands return -1 while ReceiveFrame returns 0, not -1.
TEST(PackageOpen, ANameThatIsNoDeviceLeavesItNotOk) {
    Package link("/nonexistent/ttyNONE", 5000, 5000, 115200, 8, 0, 0);
    EXPECT_FALSE(link.ok());
    EXPECT_EQ(link.SendStart(), -1);
    EXPECT_EQ(link.ReceiveFrame(), 0);
}

}  // namespace
