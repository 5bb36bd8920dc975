/*
 * Opens a framed package file and reads it through once to count its frames, then rewinds so the
 * sender can read the frames again from the start. ReadFrame skips bytes up to a flag and collects
 * the content up to the next flag. nextByte sets atEnd_ at the end of the file, and that ends the
 * counting loop.
 */
#include "transfer/FilePackage.h"

#include "core/AppException.h"

FilePackage::FilePackage(const QString& path) : path_(path), file_(path) {
    if (!file_.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw AppException(2, QString::fromUtf8("打开二进制文件出错!"));
    frameCount_ = 0;
    while (!atEnd_) {
        ReadFrame();
        ++frameCount_;
    }
    // Clearing atEnd_ here lets the next ReadFrame start at the first frame; zeroing the length
    // keeps IsDataBlock false until a frame is read.
    Rewind();
    contentLength_ = 0;
}

FilePackage::~FilePackage() {
    file_.close();
}

// Answers the next byte, or -1 at the end of the file (which is remembered).
int FilePackage::nextByte() {
    char c;
    if (file_.getChar(&c)) return uint8_t(c);
    if (file_.error() != QFileDevice::NoError && !file_.atEnd())
        throw AppException(2, QString::fromUtf8("读备份文件出错!"));
    atEnd_ = true;
    return -1;
}

int FilePackage::ReadFrame() {
    contentLength_ = 0;
    int b;
    do {
        b = nextByte();
        if (b < 0) return -1;
    } while (b != frame::kFlag);
    int length = 0;
    for (;;) {
        b = nextByte();
        if (b < 0) return 0;
        if (b == frame::kFlag) break;
        // Bytes past kMaxContent are consumed but not stored, so an overlong frame is passed over
        // through its closing flag.
        if (length < frame::kMaxContent) content_[length] = uint8_t(b);
        ++length;
    }
    if (length > frame::kMaxContent) return 0;
    contentLength_ = length;
    return length;
}

void FilePackage::Rewind() {
    atEnd_ = false;
    file_.seek(0);
}

bool FilePackage::IsDataBlock() const {
    return contentLength_ > 0 &&
           (content_[0] == frame::kFirstBlock || content_[0] == frame::kNextBlock);
}
