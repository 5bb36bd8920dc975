/*
 * Builds and removes the exFAT test disk. The constructor makes an image file in a temporary
 * folder, formats it, attaches it to a free loop device and mounts it through FUSE. It stops at
 * the first step that fails and leaves the reason in why_. The destructor undoes only the steps
 * that succeeded. Every outside tool goes through run, which gives each one up to 30 seconds.
 */
#include "support/CaseBlindDisk.h"

#include <signal.h>
#include <sys/mount.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

CaseBlindDisk::CaseBlindDisk(qint64 size) {
    image_ = dir_.filePath(QStringLiteral("stick.img"));
    mountPoint_ = dir_.filePath(QStringLiteral("stick"));
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"),
                                                        {"/usr/sbin", "/sbin", "/usr/bin"});
    const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"),
                                                         {"/usr/sbin", "/sbin", "/usr/bin"});
    // Only the listed folders are searched. If either tool is absent, mounted_ stays false and
    // made() reports false.
    if (mkfs.isEmpty() || mount.isEmpty()) {
        why_ = QStringLiteral("needs mkfs.exfat and mount.exfat-fuse (exfatprogs, exfat-fuse)");
        return;
    }
    QFile image(image_);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(size)) {
        why_ = QStringLiteral("cannot make the image");
        return;
    }
    image.close();
    QString loop;
    // With -f and --show, losetup takes the first free loop device and prints its name, which run
    // captures into loop.
    if (!QDir().mkpath(mountPoint_) || !run(mkfs, {image_}) ||
        !run(QStringLiteral("losetup"), {"-f", "--show", image_}, &loop)) {
        why_ = QStringLiteral("cannot make the file system or a loop device");
        return;
    }
    // Trimming drops the newline losetup prints after the device name.
    loop_ = loop.trimmed();
    mounted_ = run(mount, {loop_, mountPoint_});
    if (!mounted_) why_ = QStringLiteral("cannot mount through FUSE");
}

CaseBlindDisk::~CaseBlindDisk() {
    // MNT_DETACH detaches the mount even when it is busy, as it can be after pullOut killed its
    // process.
    if (mounted_) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
    // The loop device is freed even when the mount failed, as long as losetup returned a name.
    if (!loop_.isEmpty()) run(QStringLiteral("losetup"), {"-d", loop_});
}

void CaseBlindDisk::pullOut() {
    // The FUSE process serving this mount is the one started on our loop device.
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        QFile command(folder + QStringLiteral("/cmdline"));
        if (!command.open(QIODevice::ReadOnly)) continue;
        // The arguments in cmdline are separated by NUL bytes. A process matches only when both
        // the loop device and the mount point appear as whole arguments. Entries that cannot be
        // read are skipped.
        const QList<QByteArray> words = command.readAll().split('\0');
        if (words.contains(QFile::encodeName(loop_)) &&
            words.contains(QFile::encodeName(mountPoint_))) {
            // The folder name is the process id; names that are not numbers give 0 and are
            // skipped.
            const pid_t pid = QFileInfo(folder).fileName().toInt();
            if (pid > 0) ::kill(pid, SIGKILL);
        }
    }
    // Gone once the kernel answers for the mount without its process.
    for (int i = 0; i < 500 && QFileInfo(mountPoint_).isDir(); ++i) QThread::msleep(10);
}

bool CaseBlindDisk::run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(program, arguments);
    // On a timeout, or when the program never starts, the process is killed and reaped and the
    // step counts as failed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Success needs a normal exit with code 0; a crash counts as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
