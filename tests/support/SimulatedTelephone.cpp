/*
 * Plays the telephone end of the serial protocol on a pseudo-terminal. portPath_ holds the slave
 * side's name, and a background thread reads the master side, splits the bytes into flag-delimited
 * frames and answers each command. A database or recording download is cut into checksummed blocks
 * that are queued and sent one per acknowledgement. An upload is collected frame by frame, with
 * each checksum checked. The test sets content, pacing and faults through setters and reads back
 * what arrived; those calls and the thread share state under mutex_.
 */
#include "support/SimulatedTelephone.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/AnsiText.h"

namespace {

// The telephone's codes, as its protocol sheet lists them.
constexpr char FLAG = 0x7E, ESC = 0x7D;
// The longest escaped content between two flags that a frame may carry.
constexpr int FRAME_LIMIT = 4998;
// The sum goes out last and may be escaped whole.
constexpr int WORST_SUM = 8;
// PC_ codes head the frames the program sends; TEL_ codes head what this side sends, and TEL_FIRST
// and TEL_MORE also head the data frames the program uploads.
constexpr uint8_t PC_END = 0x05, PC_STOP = 0x06, PC_FILE = 0x14, PC_ACK = 0x17, PC_DB = 0x18,
                  PC_UPLOAD = 0x19, PC_RESEND = 0x1F, PC_START = 0x20;
constexpr uint8_t TEL_READY = 0x02, TEL_FIRST = 0x03, TEL_MORE = 0x04, TEL_EOF = 0x05,
                  TEL_STOP = 0x06, TEL_ACCEPTED = 0x14, TEL_DBSTART = 0x15, TEL_RESEND = 0x1F,
                  TEL_SKIP = 0x21, TEL_UNKNOWN = 0x33;

}  // namespace

SimulatedTelephone::SimulatedTelephone() {
    char name[256] = {};
    // On failure both descriptors are -1, portPath_ stays empty and no thread starts, so the
    // destructor's join and closeLine do nothing.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    // Raw at once, so that nothing the telephone sends is echoed back to it
    // before the program has configured its side.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    portPath_ = QString::fromLocal8Bit(name);
    thread_ = std::thread([this] { run(); });
}

SimulatedTelephone::~SimulatedTelephone() {
    quit_ = true;
    // quit_ ends run and any paced writeAll loop; the descriptors are closed only after the join,
    // since the thread uses them.
    if (thread_.joinable()) thread_.join();
    closeLine();
}

void SimulatedTelephone::closeLine() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

void SimulatedTelephone::setDatabase(const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    database_ = bytes;
}

void SimulatedTelephone::addRecording(const QString& remotePath, const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    recordings_[remotePath] = bytes;
}

void SimulatedTelephone::serveRecordingFolder(const QString& remotePrefix, const QString& folder) {
    std::lock_guard lock(mutex_);
    folders_[remotePrefix] = folder;
}

void SimulatedTelephone::setBlockSize(int dataBytes) {
    std::lock_guard lock(mutex_);
    blockSize_ = dataBytes;
}

void SimulatedTelephone::setPacing(int bytesPerSecond) {
    std::lock_guard lock(mutex_);
    pacing_ = bytesPerSecond;
}

void SimulatedTelephone::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

void SimulatedTelephone::onUploadEnded(std::function<void(const QByteArray&)> stored) {
    std::lock_guard lock(mutex_);
    uploadStored_ = std::move(stored);
}

void SimulatedTelephone::hangUp() {
    hangUpRequested_ = true;
    // The thread closes the line itself; this waits up to two seconds for that and ignores the
    // result.
    waitUntil([this] { return hungUp_.load(); }, 2000);
}

QList<SimulatedTelephone::ReceivedFrame> SimulatedTelephone::framesReceived() const {
    std::lock_guard lock(mutex_);
    return received_;
}

QList<QByteArray> SimulatedTelephone::commandsReceived() const {
    QList<QByteArray> all;
    // Contents come back as they arrived between the flags, without unescaping.
    for (const ReceivedFrame& f : framesReceived()) all.append(f.content);
    return all;
}

QByteArray SimulatedTelephone::uploadedData() const {
    std::lock_guard lock(mutex_);
    return upload_;
}

QByteArray SimulatedTelephone::uploadHeader() const {
    std::lock_guard lock(mutex_);
    return uploadHeader_;
}

QList<QByteArray> SimulatedTelephone::uploadedFrames() const {
    std::lock_guard lock(mutex_);
    return uploadRaw_;
}

bool SimulatedTelephone::uploadEnded() const {
    std::lock_guard lock(mutex_);
    return uploadEnded_;
}

int SimulatedTelephone::stopsReceived() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

int SimulatedTelephone::blocksSent() const {
    std::lock_guard lock(mutex_);
    return blocksSent_;
}

bool SimulatedTelephone::waitUntil(const std::function<bool()>& condition, int timeoutMs) const {
    // The condition is checked before the deadline, so a timeout of 0 still tests it once; after
    // that it is checked every 2 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QByteArray SimulatedTelephone::escape(const QByteArray& content) {
    QByteArray out;
    for (char c : content) {
        // 0x7E becomes 0x7D 0x5E and 0x7D becomes 0x7D 0x5D, so neither byte appears inside a
        // frame.
        if (c == FLAG || c == ESC) {
            out += ESC;
            out += char(c ^ 0x20);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray SimulatedTelephone::unescape(const QByteArray& escaped) {
    QByteArray out;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // A lone ESC at the very end has nothing after it and is kept as it is.
        if (escaped[i] == ESC && i + 1 < escaped.size())
            out += char(escaped[++i] ^ 0x20);
        else
            out += escaped[i];
    }
    return out;
}

QByteArray SimulatedTelephone::wrap(const QByteArray& escapedContent) {
    return FLAG + escapedContent + FLAG;
}

QByteArray SimulatedTelephone::blockHead(bool first, quint32 fileSize) {
    QByteArray head(1, char(first ? TEL_FIRST : TEL_MORE));
    if (first) {
        head += char(0x01);
        head += char(0xFF);
        // The first block carries the low 16 bits of the file size, high byte first: a size of
        // 0x012345 gives 0x23 0x45.
        head += char((fileSize >> 8) & 0xFF);
        head += char(fileSize & 0xFF);
    }
    return head;
}

QByteArray SimulatedTelephone::dataBlock(bool first, const QByteArray& data, quint32 fileSize) {
    QByteArray content = blockHead(first, fileSize) + data;
    qint32 sum = 0;
    // Bytes are summed as signed values, so 0xFF counts as -1. The content {0x03, 0xFF} sums to 2
    // and gets 00 00 00 02 appended before everything is escaped.
    for (char c : content) sum += static_cast<signed char>(c);
    const quint32 u = quint32(sum);
    content += char(u >> 24);
    content += char(u >> 16);
    content += char(u >> 8);
    content += char(u);
    return wrap(escape(content));
}

void SimulatedTelephone::run() {
    char bytes[4096];
    while (!quit_) {
        // The hang-up happens on this thread, so the descriptors are never closed under a read or
        // write in progress.
        if (hangUpRequested_) {
            std::lock_guard lock(mutex_);
            closeLine();
            hungUp_ = true;
            return;
        }
        pollfd p{master_, POLLIN, 0};
        // The 5 ms timeout makes quit_ and hangUpRequested_ get checked regularly on a silent
        // line.
        if (::poll(&p, 1, 5) <= 0) continue;
        ssize_t n = ::read(master_, bytes, sizeof bytes);
        if (n > 0) {
            lineBytes_ += n;
            // Pacing waits before the mutex is taken, so the test's setters and getters are not
            // held up by line time.
            waitForInboundLine(n);
            std::lock_guard lock(mutex_);
            handleBytes(bytes, int(n));
            // A fault met while handling these bytes closed the line, and the thread ends.
            if (hungUp_) return;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // Any other read error is waited out for 5 ms before the loop tries again.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// The program's bytes count as arrived only once a paced line could have
// carried them, so its replies cost line time as they would on the cable.
void SimulatedTelephone::waitForInboundLine(qsizetype count) {
    if (pacing_ <= 0) return;
    // At 1000 bytes per second, 50 bytes keep the line busy for 50 ms past the later of now and
    // when it was last free, so bursts that follow each other queue up.
    inboundFree_ =
        std::max(inboundFree_, Clock::now()) + std::chrono::microseconds(count * 1000000 / pacing_);
    std::this_thread::sleep_until(inboundFree_);
}

// Splits the byte stream into frames; two flags in a row open a frame anew.
void SimulatedTelephone::handleBytes(const char* bytes, int count) {
    // Once a hang-up happens inside a frame's handling, the rest of the buffer is dropped.
    for (int i = 0; i < count && !hungUp_; ++i) {
        const char c = bytes[i];
        if (c != FLAG) {
            if (inFrame_) partial_ += c;
            continue;
        }
        // A flag after an empty frame only reopens it, so a closing flag followed by an opening
        // one works, and bytes outside any frame are lost.
        if (inFrame_ && !partial_.isEmpty()) {
            QByteArray content = partial_;
            partial_.clear();
            inFrame_ = false;
            handleFrame(content);
        } else {
            inFrame_ = true;
            partial_.clear();
        }
    }
}

void SimulatedTelephone::handleFrame(const QByteArray& content) {
    // The frame's number among all frames received, compared with dropReplyToFrame.
    const int index = int(received_.size());
    received_.append({content, Clock::now()});
    // With silent set, frames are still recorded but never answered.
    if (faults_.silent) return;
    const uint8_t code = uint8_t(content[0]);
    // A stop is still taken from a telephone that talks nonsense.
    if (code != PC_STOP && faults_.readyToEverything) return sendReply(TEL_READY);
    if (code != PC_STOP && faults_.unknownAfterBlock >= 0 &&
        blocksSent_ > faults_.unknownAfterBlock)
        return sendReply(TEL_UNKNOWN);
    // The answer is made as usual but lost on the line.
    dropWrite_ = index == faults_.dropReplyToFrame;
    // Upload data frames are known by their code and by at least five bytes as received: the code
    // plus the four sum bytes.
    if (uploading_ && (code == TEL_FIRST || code == TEL_MORE) && content.size() >= 5) {
        takeUploadFrame(content);
        // Cleared here in case the handler wrote nothing, so the drop does not hit a later,
        // unrelated write.
        dropWrite_ = false;
        return;
    }
    answerCommand(code, content);
    dropWrite_ = false;
}

void SimulatedTelephone::answerCommand(uint8_t code, const QByteArray& content) {
    // Only one-byte frames count as commands, except PC_FILE, which carries the path after its
    // code; longer frames with other codes get no answer.
    if (content.size() != 1 && code != PC_FILE) return;
    switch (code) {
        case PC_START:
            queue_.clear();
            sendReply(TEL_READY);
            break;
        case PC_DB:
            // Queues the whole database, then sends the first item; the rest follow one per
            // PC_ACK.
            queueFile(database_, true);
            sendNextQueued();
            break;
        case PC_FILE: {
            const QString path = platform::fromAnsi(content.mid(1));
            std::optional<QByteArray> file = recordingFor(path);
            // A path not served, or listed in skipPaths, gets TEL_SKIP; otherwise the file is
            // queued but waits for PC_ACK.
            if (!file || faults_.skipPaths.contains(path)) {
                sendReply(TEL_SKIP);
                break;
            }
            queueFile(*file, false);
            sendReply(TEL_ACCEPTED);
            break;
        }
        case PC_ACK:
            sendNextQueued();
            break;
        case PC_RESEND:
            // Repeats the last thing sent, block or reply, or answers TEL_READY when nothing was
            // sent yet.
            if (last_)
                send(*last_);
            else
                sendReply(TEL_READY);
            break;
        case PC_UPLOAD:
            uploading_ = true;
            uploadEnded_ = false;
            uploadFrames_ = 0;
            upload_.clear();
            uploadHeader_.clear();
            uploadRaw_.clear();
            sendReply(TEL_READY);
            break;
        case PC_END:
            if (uploading_) {
                uploadEnded_ = true;
                // The callback runs on the thread, with mutex_ held.
                if (uploadStored_) uploadStored_(upload_);
            }
            uploading_ = false;
            break;
        case PC_STOP:
            // Counted even when no download or upload is under way.
            ++stops_;
            queue_.clear();
            uploading_ = false;
            break;
        default:
            break;
    }
}

// The PC sums its bytes as unsigned values; the telephone checks that way.
void SimulatedTelephone::takeUploadFrame(const QByteArray& escaped) {
    uploadRaw_.append(escaped);
    const QByteArray content = unescape(escaped);
    // The last four bytes are the big-endian sum of all the bytes before them.
    const qsizetype sumAt = content.size() - 4;
    quint32 sum = 0;
    for (qsizetype i = 0; i < sumAt; ++i) sum += uint8_t(content[i]);
    const quint32 stated =
        (quint32(uint8_t(content[sumAt])) << 24) | (quint32(uint8_t(content[sumAt + 1])) << 16) |
        (quint32(uint8_t(content[sumAt + 2])) << 8) | quint32(uint8_t(content[sumAt + 3]));
    const bool first = content[0] == char(TEL_FIRST);
    // A first frame needs at least nine bytes: the code, four header bytes and four sum bytes.
    if (sum != stated || (first && content.size() < 9)) {
        sendReply(TEL_RESEND);
        return;
    }
    ++uploadFrames_;
    // The counter goes back, so the frame sent again gets the same number; this happens only once.
    if (uploadFrames_ == faults_.nakAfterUploadFrame && !nakedOnce_) {
        nakedOnce_ = true;
        --uploadFrames_;
        sendReply(TEL_RESEND);
        return;
    }
    if (first) uploadHeader_ = content.mid(1, 4);
    // Data starts after the four header bytes of a first frame, or right after the code otherwise,
    // and ends before the sum.
    const int dataAt = first ? 5 : 1;
    upload_ += content.mid(dataAt, sumAt - dataAt);
    // That frame's data is kept, then TEL_STOP ends the upload and later data frames count as
    // commands.
    if (uploadFrames_ == faults_.stopAfterUploadFrame) {
        sendReply(TEL_STOP);
        uploading_ = false;
        return;
    }
    sendReply(TEL_READY);
}

// Up to the block size of the file's bytes from at, but no more than fit in
// one frame once escaped: data heavy in flag and escape bytes goes out in
// shorter blocks, as a real telephone must send it.
qsizetype SimulatedTelephone::blockBytesAt(const QByteArray& file, qsizetype at) const {
    // The budget starts with the escaped head and the sum's worst width. A later block's head is
    // one byte, so 4989 plain bytes fit, or 2494 flag bytes.
    int used = int(escape(blockHead(at == 0, quint32(file.size()))).size()) + WORST_SUM;
    qsizetype count = 0;
    while (count < blockSize_ && at + count < file.size()) {
        const char c = file[at + count];
        const int width = (c == FLAG || c == ESC) ? 2 : 1;
        if (used + width > FRAME_LIMIT) break;
        used += width;
        ++count;
    }
    return count;
}

void SimulatedTelephone::queueFile(const QByteArray& file, bool withDatabaseStart) {
    queue_.clear();
    auto blocks = [&](QList<Outgoing>& into) {
        qsizetype at = 0;
        // The do-while gives an empty file one first block with no data.
        do {
            Outgoing block;
            block.isBlock = true;
            block.first = at == 0;
            block.data = file.mid(at, blockBytesAt(file, at));
            block.wire = dataBlock(block.first, block.data, quint32(file.size()));
            into.append(block);
            at += block.data.size();
        } while (at < file.size());
    };
    if (withDatabaseStart && faults_.blockBeforeDatabaseStart) {
        Outgoing early;
        early.isBlock = true;
        early.data = "stray";
        // The stray block has a later-block head and a stated size of 0, and goes out before the
        // database start reply.
        early.wire = dataBlock(false, early.data, 0);
        queue_.append(early);
    }
    if (withDatabaseStart) queue_.append(reply(TEL_DBSTART));
    QList<Outgoing> all;
    blocks(all);
    for (int i = 0; i < all.size(); ++i) {
        queue_.append(all[i]);
        // With the value 1 and three blocks, the queue holds start, b0, b1, start, b0, b1, b2,
        // then EOF.
        if (withDatabaseStart && i == faults_.restartDatabaseAfterBlock) {
            queue_.append(reply(TEL_DBSTART));
            queue_.append(all);
            break;
        }
    }
    queue_.append(reply(TEL_EOF));
}

void SimulatedTelephone::sendNextQueued() {
    if (queue_.isEmpty()) return;
    Outgoing next = queue_.takeFirst();
    if (!next.isBlock) {
        send(next);
        return;
    }
    // blocksSent_ is never reset, so block indexes count across every download since construction,
    // faulted blocks included.
    const int index = blocksSent_++;
    if (index == faults_.stopBeforeBlock) {
        queue_.clear();
        sendReply(TEL_STOP);
        return;
    }
    if (index == faults_.hangUpInBlock) {
        // Half the frame goes out, without its closing flag.
        writeAll(next.wire.left(next.wire.size() / 2));
        // Let the half frame be read first: a hang-up drops what is still queued.
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        int queued = 1;
        // FIONREAD on the slave counts bytes the reader has not taken yet; the loop waits up to a
        // second for that count to reach zero.
        while (::ioctl(slave_, FIONREAD, &queued) == 0 && queued > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        closeLine();
        hungUp_ = true;
        return;
    }
    // last_ keeps the intact block, so a PC_RESEND after the spoiled copy sends the right one.
    last_ = next;
    if (index == faults_.badChecksumOnBlock && !corruptedOnce_) {
        corruptedOnce_ = true;
        QByteArray wire = next.wire;
        // Spoil the last checksum byte, keeping clear of flag and escape bytes.
        const qsizetype at = wire.size() - 2;
        wire[at] = char(wire[at] == 0x11 ? 0x12 : 0x11);
        writeAll(wire);
        return;
    }
    writeAll(next.wire);
}

void SimulatedTelephone::send(const Outgoing& out) {
    last_ = out;
    writeAll(out.wire);
}

void SimulatedTelephone::sendReply(uint8_t code) {
    send(reply(code));
}

void SimulatedTelephone::writeAll(const QByteArray& bytes) {
    // The drop clears the flag, so exactly one write is lost.
    if (dropWrite_) {
        dropWrite_ = false;
        return;
    }
    const auto start = Clock::now();
    // Paced writes go out in 16-byte pieces, each released when the line time of the bytes before
    // it has passed. At 1600 bytes per second, the piece starting at byte 32 waits 20 ms from the
    // start.
    const qsizetype piece = pacing_ > 0 ? 16 : bytes.size();
    qsizetype done = 0;
    // Stops early if the line has been closed or the object is quitting.
    while (done < bytes.size() && master_ >= 0 && !quit_) {
        if (pacing_ > 0) {
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(done * 1000000 / pacing_));
        }
        const qsizetype want = std::min(piece, bytes.size() - done);
        ssize_t n = ::write(master_, bytes.constData() + done, size_t(want));
        if (n > 0) {
            done += n;
            lineBytes_ += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // On EAGAIN or no progress, waits up to 5 ms for room and tries again.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
    }
}

std::optional<QByteArray> SimulatedTelephone::recordingFor(const QString& remotePath) const {
    // Exact paths come first. Otherwise a matching prefix is swapped for its folder: prefix
    // "/rec/" with folder "/tmp/r" maps "/rec/a/1.spx" to "/tmp/r/a/1.spx"; a rest holding ".."
    // gets no file.
    if (recordings_.contains(remotePath)) return recordings_.value(remotePath);
    for (auto it = folders_.cbegin(); it != folders_.cend(); ++it) {
        if (!remotePath.startsWith(it.key())) continue;
        const QString rest = remotePath.mid(it.key().size());
        if (rest.contains("..")) return std::nullopt;
        QFile file(it.value() + "/" + rest);
        // A file that cannot be opened lets the search go on to the next folder.
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
    }
    return std::nullopt;
}

SimulatedTelephone::Outgoing SimulatedTelephone::reply(uint8_t code) {
    Outgoing out;
    // A reply is one code byte between flags; no TEL_ code is FLAG or ESC, so it needs no
    // escaping.
    out.wire = wrap(QByteArray(1, char(code)));
    return out;
}
