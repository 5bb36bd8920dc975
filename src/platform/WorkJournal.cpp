#include "platform/WorkJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>

#include "platform/Deleter.h"
#include "platform/SafeSave.h"

namespace platform {

namespace {

const QByteArray kFirstLine = QByteArrayLiteral("telcompanion unfinished work");
const QString kEntryPrefix = QStringLiteral("work.");
// Values of the job's own are kept apart from the entry's keys.
const QString kValuePrefix = QStringLiteral("value.");
// The kind of the note of a session's end, which is no work.
const QString kSessionEnd = QStringLiteral("session end");
// Notes are named apart from the entries of work, which any look at the
// folder can then tell at its names.
const QString kNotePrefix = QStringLiteral("session.");

const QString& prefixOf(const QString& kind) {
    return kind == kSessionEnd ? kNotePrefix : kEntryPrefix;
}

// Read once: it stays the same for as long as this process runs.
const QByteArray& bootId() {
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }();
    return id;
}

// Lossless in one line: a path may hold any character but NUL.
QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

QString unescaped(const QByteArray& line) {
    QByteArray out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return QString::fromUtf8(out);
}

QByteArray pathLines(const QStringList& relatives) {
    QByteArray text;
    for (const QString& relative : relatives) text += "path=" + escaped(relative) + '\n';
    return text;
}

// The folder's own place, links resolved, as the entry names it.
QString placeOf(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(folder) : real;
}

// paths as the entry of folder names them: relative to it, whether given
// so or absolute inside it; false when one would lead out of it.
bool relativesIn(const QString& folder, const QStringList& paths, QStringList* relatives) {
    for (const QString& path : paths) {
        const QString relative =
            QDir::isAbsolutePath(path) ? RelativeInside(folder, path) : QDir::cleanPath(path);
        if (!IsPlainRelative(relative)) return false;
        *relatives << relative;
    }
    return true;
}

bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// Whether the process that wrote the entry may still be at its work.
bool writtenByLiveProcess(const QMap<QString, QString>& keys) {
    if (keys.value(QStringLiteral("host")) != QSysInfo::machineHostName()) return true;
    const QString boot = QString::fromLatin1(bootId());
    const QString written = keys.value(QStringLiteral("boot"));
    if (written != boot) return boot.isEmpty() || written.isEmpty();
    bool number = false;
    const qint64 pid = keys.value(QStringLiteral("pid")).toLongLong(&number);
    return !number || processRuns(pid);
}

struct ReadEntry {
    QMap<QString, QString> keys;
    JournalEntry entry;
};

// An entry file, when it is one: its lines up to the last whole one (an
// append cut short by a kill wrote no file yet).
bool readEntry(const QString& folder, const QString& name, ReadEntry* out) {
    const int fd = OpenRegularFile(JoinPath(folder, name), false);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QByteArray text = file.readAll();
    text.truncate(text.lastIndexOf('\n') + 1);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != kFirstLine) return false;
    out->entry.file = JoinPath(folder, name);
    out->entry.folder = folder;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        if (eq <= 0) continue;
        const QString key = QString::fromUtf8(lines[i].left(eq));
        const QString value = unescaped(lines[i].mid(eq + 1));
        if (key == QLatin1String("path")) {
            // A path that would lead out of the folder is no part of its work.
            if (IsPlainRelative(value)) out->entry.paths << value;
        } else if (key.startsWith(kValuePrefix)) {
            out->entry.values.insert(key.mid(kValuePrefix.size()), value);
        } else {
            out->keys.insert(key, value);
        }
    }
    out->entry.kind = out->keys.value(QStringLiteral("kind"));
    return !out->entry.kind.isEmpty();
}

// Written for this folder: its place, or its identity when it was moved.
bool writtenFor(const QString& folder, const QMap<QString, QString>& keys) {
    if (keys.value(QStringLiteral("folder")) == placeOf(folder)) return true;
    const QString identity = FileIdentity(folder);
    return !identity.isEmpty() && keys.value(QStringLiteral("identity")) == identity;
}

// The entries named with prefix in folder that were written for it.
QList<ReadEntry> entriesIn(const QString& folder, const QString& prefix) {
    QList<ReadEntry> entries;
    const QStringList names =
        QDir(folder).entryList(QStringList{HiddenName(prefix) + QLatin1Char('*')},
                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        ReadEntry read;
        if (!IsLeftoverTemporary(name) && readEntry(folder, name, &read) &&
            writtenFor(folder, read.keys))
            entries << read;
    }
    return entries;
}

// What any write to the file changes: its identity, size and change time;
// empty unless it is a regular file.
QString stateOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return QStringLiteral("%1 %2 %3.%4")
        .arg(FileIdentity(path))
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_ctim.tv_sec))
        .arg(qint64(info.st_ctim.tv_nsec));
}

// The notes of a session's end in the file's folder that name it.
QList<ReadEntry> sessionNotes(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    QList<ReadEntry> notes = entriesIn(folder, kNotePrefix);
    notes.removeIf([&file](const ReadEntry& read) {
        return read.entry.kind != kSessionEnd || read.entry.paths != QStringList{file.fileName()};
    });
    return notes;
}

}  // namespace

QString FileIdentity(const QString& path) {
    const QByteArray raw = QFile::encodeName(path);
#ifdef STATX_BTIME
    // A number freed by a deleted file may be handed to the next new one: its
    // birth time tells the two apart where the file system keeps it.
    struct statx extended {};
    if (::statx(AT_FDCWD, raw.constData(), 0, STATX_INO | STATX_BTIME, &extended) == 0) {
        QString identity =
            QStringLiteral("%1:%2")
                .arg(quint64(::makedev(extended.stx_dev_major, extended.stx_dev_minor)))
                .arg(quint64(extended.stx_ino));
        if (extended.stx_mask & STATX_BTIME)
            identity += QStringLiteral(":%1.%2")
                            .arg(qint64(extended.stx_btime.tv_sec))
                            .arg(extended.stx_btime.tv_nsec);
        return identity;
    }
#endif
    struct stat info {};
    if (::stat(raw.constData(), &info) != 0) return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

QString JournalEntry::pathOf(const QString& relative) const {
    return JoinPath(folder, relative);
}

WorkJournal::~WorkJournal() = default;

WorkJournal::WorkJournal(WorkJournal&& other) noexcept {
    *this = std::move(other);
}

WorkJournal& WorkJournal::operator=(WorkJournal&& other) noexcept {
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    fault_ = other.fault_;
    broken_ = other.broken_;
    other.file_.clear();
    return *this;
}

bool WorkJournal::fail(int error) {
    fault_ = FaultOfWrite(folder_, error);
    return false;
}

bool WorkJournal::Begin(const QString& folder, const QString& kind, const QStringList& paths,
                        const QMap<QString, QString>& values) {
    folder_ = folder;
    file_.clear();
    fault_ = WriteFault::None;
    broken_ = false;
    QStringList relatives;
    if (!relativesIn(folder, paths, &relatives)) return false;
    QByteArray text = kFirstLine + '\n';
    text += "kind=" + escaped(kind) + '\n';
    text += "folder=" + escaped(placeOf(folder)) + '\n';
    text += "identity=" + escaped(FileIdentity(folder)) + '\n';
    text += "pid=" + QByteArray::number(qint64(::getpid())) + '\n';
    text += "host=" + escaped(QSysInfo::machineHostName()) + '\n';
    text += "boot=" + bootId() + '\n';
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += escaped(kValuePrefix + it.key()) + '=' + escaped(it.value()) + '\n';
    text += pathLines(relatives);
    // A name no entry holds yet: an unfinished entry is never replaced.
    QString file;
    do {
        file = JoinPath(folder, HiddenName(prefixOf(kind)) +
                                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                             8, 16, QLatin1Char('0')));
    } while (NameTaken(file));
    SafeSave save(file);
    if (!save.open() || save.write(text) != text.size() || !save.commit()) {
        fault_ = save.fault() != WriteFault::None ? save.fault() : FaultOfFolder(folder);
        return false;
    }
    file_ = file;
    return true;
}

bool WorkJournal::Add(const QStringList& paths) {
    if (!Active() || broken_) return false;
    QStringList relatives;
    if (!relativesIn(folder_, paths, &relatives)) return false;
    const QByteArray text = pathLines(relatives);
    const int fd =
        ::open(QFile::encodeName(file_).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat before {};
    ::fstat(fd, &before);
    int error = 0;
    if (!WriteAll(fd, text.constData(), text.size()) || ::fsync(fd) != 0) error = errno;
    if (error != 0) {
        // What went in of a cut line is taken back; no later line may follow it.
        if (::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
        broken_ = true;
    }
    ::close(fd);
    return error == 0 || fail(error);
}

bool WorkJournal::End() {
    if (!Active()) return true;
    const QString file = file_;
    if (!RemovePathInside(folder_, file)) return false;
    file_.clear();
    return true;
}

bool WorkJournal::Leave() {
    if (!Active()) return true;
    // The pid's digits become zeros in place: pid 0 names no process, and
    // a disk too full for a new copy still takes the change.
    const int fd = ::open(QFile::encodeName(file_).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFile::DontCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    const qsizetype start = text.indexOf("\npid=");
    const qsizetype digits = start < 0 ? -1 : start + 5;
    const qsizetype end = start < 0 ? -1 : text.indexOf('\n', digits);
    bool left = end > digits;
    if (left) {
        const QByteArray zeros(end - digits, '0');
        left = ::pwrite(fd, zeros.constData(), size_t(zeros.size()), off_t(digits)) ==
                   ssize_t(zeros.size()) &&
               ::fsync(fd) == 0;
    }
    ::close(fd);
    if (left) file_.clear();
    return left;
}

QList<JournalEntry> UnfinishedWork(const QString& folder) {
    QList<JournalEntry> entries;
    for (const ReadEntry& read : entriesIn(folder, kEntryPrefix))
        if (read.entry.kind != kSessionEnd && !writtenByLiveProcess(read.keys))
            entries << read.entry;
    return entries;
}

int FinishUnfinishedWork(const QString& folder, const QMap<QString, JournalFinisher>& finishers) {
    return FinishUnfinishedWork(UnfinishedWork(folder), finishers);
}

int FinishUnfinishedWork(const QList<JournalEntry>& entries,
                         const QMap<QString, JournalFinisher>& finishers) {
    int finished = 0;
    for (const JournalEntry& entry : entries) {
        const auto finisher = finishers.constFind(entry.kind);
        if (finisher == finishers.cend() || !(*finisher)(entry)) continue;
        if (RemovePathInside(entry.folder, entry.file)) ++finished;
    }
    return finished;
}

bool NoteSessionEnd(const QString& file) {
    ForgetSessionEnd(file);
    const QString state = stateOf(file);
    if (state.isEmpty()) return false;
    // The entry outlives the object: a note is never ended.
    WorkJournal note;
    return note.Begin(QFileInfo(file).absolutePath(), kSessionEnd,
                      QStringList{QFileInfo(file).fileName()}, {{QStringLiteral("state"), state}});
}

bool LeftAsSessionEnded(const QString& file) {
    const QString state = stateOf(file);
    if (state.isEmpty()) return false;
    for (const ReadEntry& note : sessionNotes(file))
        if (note.entry.values.value(QStringLiteral("state")) == state) return true;
    return false;
}

bool SessionEndNoted(const QString& file) {
    return !sessionNotes(file).isEmpty();
}

void ForgetSessionEnd(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    for (const ReadEntry& note : sessionNotes(file)) RemovePathInside(folder, note.entry.file);
}

}  // namespace platform
