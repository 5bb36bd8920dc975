#pragma once
// Reads a framed package file frame by frame, each frame's content kept
// escaped as stored, so that it can be sent to the telephone unchanged.
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>

#include "transfer/Package.h"

class FilePackage {
public:
    // Opens the file and counts its frames; AppException (level 2) when the
    // file cannot be opened.
    explicit FilePackage(const QString& path);
    ~FilePackage();
    FilePackage(const FilePackage&) = delete;
    FilePackage& operator=(const FilePackage&) = delete;

    // The next frame's content length; 0 for a frame too long or cut off by
    // the end of the file; -1 when no frame start is left.
    int ReadFrame();
    bool AtEnd() const { return atEnd_; }
    // Nothing follows the frame read last: the next read would only find the
    // end. Lets the sender answer the telephone's next ready with the end at
    // once instead of after a read that yields nothing.
    bool NoFrameLeft() const { return file_.atEnd(); }
    void Rewind();
    bool IsDataBlock() const;

    const uint8_t* content() const { return content_.data(); }
    int contentLength() const { return contentLength_; }
    // One more than the frames in the file: the reads until the end was reached.
    int frameCount() const { return frameCount_; }

private:
    int nextByte();

    QString path_;
    QFile file_;
    std::array<uint8_t, frame::kMaxContent> content_{};
    int contentLength_ = 0;
    int frameCount_ = 0;
    bool atEnd_ = false;
};
