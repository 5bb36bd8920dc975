#pragma once
// A folder on a real exFAT file system, as on the USB sticks and memory
// cards users back up to: names are case-blind ("rec001.spx" and
// "REC001.spx" are one file) and ": ? * \" < > |" are refused. A small
// image made with mkfs.exfat, on a loop device, mounted through FUSE
// (exfat-fuse). Where this process cannot make or mount one, made() is
// false and the test skips.
#include <QString>
#include <QTemporaryDir>

class CaseBlindDisk {
public:
    explicit CaseBlindDisk(qint64 size = qint64(32) << 20);
    ~CaseBlindDisk();
    CaseBlindDisk(const CaseBlindDisk&) = delete;
    CaseBlindDisk& operator=(const CaseBlindDisk&) = delete;

    bool made() const { return mounted_; }
    // Why it could not be made, for the skip message.
    const QString& why() const { return why_; }
    QString path() const { return mountPoint_; }
    QString file(const QString& name) const { return mountPoint_ + '/' + name; }

    // The stick is pulled out: the file system's process ends, and every
    // access below the folder fails as it does for a device that is gone.
    void pullOut();

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir dir_;
    QString image_;
    QString loop_;
    QString mountPoint_;
    bool mounted_ = false;
    QString why_;
};
