#pragma once
// The telephone's side of the serial link, over a pseudo-terminal, written
// from the protocol description on its own (it shares no frame code with the
// program, so that a fault in one shows up against the other). It serves a
// database and recordings, takes card uploads, and injects faults on request.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class SimulatedTelephone {
public:
    using Clock = std::chrono::steady_clock;

    struct Faults {
        int badChecksumOnBlock = -1;  // this data block (0-based, counted over the telephone's
                                      // life) first goes out with a wrong sum
        int dropReplyToFrame = -1;    // the PC frame with this index (0-based) gets no answer
        QStringList skipPaths;        // file requests answered with "file not sent"
        int stopBeforeBlock = -1;     // a stop goes out in place of this data block
        int hangUpInBlock = -1;       // half of this data block goes out, then the line hangs up
        bool silent = false;          // nothing is answered at all
        bool blockBeforeDatabaseStart = false;
        int restartDatabaseAfterBlock = -1;  // database start again after this block, then all anew
        int nakAfterUploadFrame = -1;  // this uploaded frame (1-based) is answered with resend once
        int stopAfterUploadFrame = -1;   // this uploaded frame (1-based) is answered with stop
        bool readyToEverything = false;  // every frame of the PC is answered with "ready"
        int unknownAfterBlock = -1;      // after this data block every frame of the PC is answered
                                         // with a frame of a code the protocol does not know
    };

    struct ReceivedFrame {
        QByteArray content;  // between the flags, as it came
        Clock::time_point at;
    };

    SimulatedTelephone();
    ~SimulatedTelephone();
    SimulatedTelephone(const SimulatedTelephone&) = delete;
    SimulatedTelephone& operator=(const SimulatedTelephone&) = delete;

    bool isOpen() const { return master_ >= 0; }
    // The device path the program opens as its serial port.
    QString portPath() const { return portPath_; }

    void setDatabase(const QByteArray& bytes);
    void addRecording(const QString& remotePath, const QByteArray& bytes);
    // Remote paths under prefix are read from files under folder.
    void serveRecordingFolder(const QString& remotePrefix, const QString& folder);
    void setBlockSize(int dataBytes);
    // Bytes per second of the line, both ways: the telephone sends at that
    // rate and takes the program's bytes no faster (0: as fast as they come).
    void setPacing(int bytesPerSecond);
    void setFaults(const Faults& faults);
    // Closes the line at once, as an unplugged telephone would.
    void hangUp();
    // Called with the data of every upload the program ended whole, on the
    // line's thread as the end command comes in, so that no upload is missed
    // however quickly the next follows; it must not call back into the phone.
    void onUploadEnded(std::function<void(const QByteArray& data)> stored);

    QList<ReceivedFrame> framesReceived() const;
    QList<QByteArray> commandsReceived() const;  // contents only
    QByteArray uploadedData() const;             // data bytes of the upload, in order
    QByteArray uploadHeader() const;             // the 4 header bytes of the first uploaded frame
    QList<QByteArray> uploadedFrames() const;  // every uploaded frame as it came, resends included
    bool uploadEnded() const;
    int stopsReceived() const;
    int blocksSent() const;
    bool hasHungUp() const { return hungUp_.load(); }
    // Bytes the line has carried so far, both ways: what the telephone wrote
    // and what it read.
    qint64 lineBytes() const { return lineBytes_.load(); }

    // Waits until the condition holds or the time is up; answers the condition.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs) const;

    // Frame helpers of the telephone's own, for tests that need a wire frame.
    static QByteArray escape(const QByteArray& content);
    static QByteArray unescape(const QByteArray& escaped);
    static QByteArray wrap(const QByteArray& escapedContent);
    // A data block as the telephone sends it: type, header for a first block,
    // data and the sum of the bytes taken as signed values, escaped, with flags.
    static QByteArray dataBlock(bool first, const QByteArray& data, quint32 fileSize);

private:
    struct Outgoing {
        QByteArray wire;
        bool isBlock = false;
        QByteArray data;  // the block's data, to rebuild a corrupted block
        bool first = false;
    };

    static Outgoing reply(uint8_t code);
    // The type byte, and for a first block the 4 header bytes.
    static QByteArray blockHead(bool first, quint32 fileSize);
    void run();
    void handleBytes(const char* bytes, int count);
    void handleFrame(const QByteArray& content);
    void answerCommand(uint8_t code, const QByteArray& content);
    void takeUploadFrame(const QByteArray& escaped);
    void queueFile(const QByteArray& file, bool withDatabaseStart);
    qsizetype blockBytesAt(const QByteArray& file, qsizetype at) const;
    void sendNextQueued();
    void send(const Outgoing& out);
    void sendReply(uint8_t code);
    void writeAll(const QByteArray& bytes);
    void waitForInboundLine(qsizetype count);
    void closeLine();
    std::optional<QByteArray> recordingFor(const QString& remotePath) const;

    int master_ = -1;
    int slave_ = -1;
    QString portPath_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> hangUpRequested_{false};
    std::atomic<qint64> lineBytes_{0};

    mutable std::mutex mutex_;
    QByteArray database_;
    QMap<QString, QByteArray> recordings_;
    QMap<QString, QString> folders_;
    int blockSize_ = 4000;
    int pacing_ = 0;
    Clock::time_point inboundFree_{};  // when the line has carried what was read
    Faults faults_;

    // Line state, touched by the line thread (and read under the mutex).
    bool inFrame_ = false;
    QByteArray partial_;
    QList<ReceivedFrame> received_;
    QList<Outgoing> queue_;
    std::optional<Outgoing> last_;
    int blocksSent_ = 0;
    bool corruptedOnce_ = false;
    bool dropWrite_ = false;
    bool uploading_ = false;
    bool uploadEnded_ = false;
    bool nakedOnce_ = false;
    int uploadFrames_ = 0;
    QByteArray upload_;
    QByteArray uploadHeader_;
    QList<QByteArray> uploadRaw_;
    std::function<void(const QByteArray&)> uploadStored_;
    int stops_ = 0;
};
