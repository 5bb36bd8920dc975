#include "platform/WorkJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSysInfo>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Deleter.h"
#include "platform/MessageService.h"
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

// Entries set aside: a file named as an entry that is not one, and an entry
// written for another folder.
const QString kDamagedPrefix = QStringLiteral("damaged-work.");
const QString kOtherFolderPrefix = QStringLiteral("other-folders-work.");
// More than any job lists: the paths of every recording of a full telephone.
constexpr qint64 kMostEntryBytes = qint64(64) << 20;

QString randomHex() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                    QLatin1Char('0'));
}

// Moves file in under prefix and a random part that no file of folder has
// yet, never replacing one; the name it took in *moved. 0, or why it failed.
int moveInUnder(const QString& file, const QString& folder, const QString& prefix, QString* moved) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *moved = JoinPath(folder, prefix + randomHex());
        if (MoveInNew(file, *moved)) return 0;
        const int why = errno != 0 ? errno : EIO;
        if (!NameTaken(*moved)) return why;
    }
    return EEXIST;
}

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

// Locks held by jobs whose WorkJournal went without ending them: the entry
// stays that of a live job until this process ends.
void keepLockedForLife(int fd) {
    static std::mutex guard;
    static std::vector<int> kept;
    const std::lock_guard<std::mutex> hold(guard);
    kept.push_back(fd);
}

struct ReadEntry {
    QMap<QString, QString> keys;
    JournalEntry entry;
};

enum class Read { Entry, Locked, NotAnEntry, Missing };

// An entry file, when it is one: its lines up to the last whole one (an
// append cut short by a kill wrote no file yet). With lock, the entry is read
// only when no live job holds it, and stays locked in out's entry. Only what
// an entry can hold is read: a file that does not begin as one is not read on.
Read readEntry(const QString& folder, const QString& name, bool lock, ReadEntry* out) {
    const QByteArray path = QFile::encodeName(JoinPath(folder, name));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read::Missing : Read::NotAnEntry;
    // Locked only where asked: held while any copy of the entry lives.
    std::shared_ptr<HeldLock> hold;
    if (lock) hold = std::make_shared<HeldLock>(fd);
    const auto closeUnlocked = qScopeGuard([&] {
        if (!hold) ::close(fd);
    });
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Read::NotAnEntry;
    if (lock && !hold->held()) return Read::Locked;
    if (info.st_size > kMostEntryBytes) return Read::NotAnEntry;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFile::DontCloseHandle)) return Read::NotAnEntry;
    if (file.read(kFirstLine.size() + 1) != kFirstLine + '\n') return Read::NotAnEntry;
    QByteArray text = file.read(kMostEntryBytes);
    text.truncate(text.lastIndexOf('\n') + 1);
    const QList<QByteArray> lines = text.split('\n');
    out->entry.file = JoinPath(folder, name);
    out->entry.folder = folder;
    if (lock) out->entry.lock = hold;
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QString key = QString::fromUtf8(line.left(eq));
        const QString value = unescaped(line.mid(eq + 1));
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
    return out->entry.kind.isEmpty() ? Read::NotAnEntry : Read::Entry;
}

// Written for this folder: its place, or its identity when it was moved.
bool writtenFor(const QString& folder, const QMap<QString, QString>& keys) {
    if (keys.value(QStringLiteral("folder")) == placeOf(folder)) return true;
    const QString identity = FileIdentity(folder);
    return !identity.isEmpty() && keys.value(QStringLiteral("identity")) == identity;
}

QStringList namesIn(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList(QStringList{HiddenName(prefix) + QLatin1Char('*')},
                                  QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The entries named with prefix in folder that were written for it; with
// lock, only those no live job holds, each locked while the answer lives.
QList<ReadEntry> entriesIn(const QString& folder, const QString& prefix, bool lock) {
    QList<ReadEntry> entries;
    for (const QString& name : namesIn(folder, prefix)) {
        ReadEntry read;
        if (!IsLeftoverTemporary(name) && readEntry(folder, name, lock, &read) == Read::Entry &&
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
    QList<ReadEntry> notes = entriesIn(folder, kNotePrefix, false);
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

WorkJournal::~WorkJournal() {
    if (lock_ >= 0) keepLockedForLife(lock_);
}

WorkJournal::WorkJournal(WorkJournal&& other) noexcept {
    *this = std::move(other);
}

WorkJournal& WorkJournal::operator=(WorkJournal&& other) noexcept {
    if (this == &other) return *this;
    if (lock_ >= 0) keepLockedForLife(lock_);
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    fault_ = other.fault_;
    broken_ = other.broken_;
    lock_ = std::exchange(other.lock_, -1);
    other.file_.clear();
    return *this;
}

bool WorkJournal::fail(int error) {
    fault_ = FaultOfWrite(folder_, error);
    return false;
}

bool WorkJournal::Begin(const QString& folder, const QString& kind, const QStringList& paths,
                        const QMap<QString, QString>& values) {
    if (lock_ >= 0) keepLockedForLife(std::exchange(lock_, -1));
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
    // Words for whoever reads the entry; whether its job lives is its lock's to say.
    text += "pid=" + QByteArray::number(qint64(::getpid())) + '\n';
    text += "host=" + escaped(QSysInfo::machineHostName()) + '\n';
    text += "boot=" + bootId() + '\n';
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += escaped(kValuePrefix + it.key()) + '=' + escaped(it.value()) + '\n';
    text += pathLines(relatives);
    // Written whole and locked under a temporary name before it takes the
    // entry's: no look at the folder finds the entry unlocked while its job
    // lives, nor finds it half written.
    const QString name = HiddenName(prefixOf(kind));
    const QString temporary = JoinPath(
        folder, name + randomHex() + QLatin1Char('.') + randomHex() + QStringLiteral(".new"));
    const int fd = CreateNewFile(temporary);
    if (fd < 0) return fail(errno);
    int error = 0;
    QString file;
    if (!LockOpen(fd))
        error = errno != 0 ? errno : EAGAIN;
    else if (!WriteAll(fd, text.constData(), text.size()) || ::fsync(fd) != 0)
        error = errno;
    else
        // A name no entry holds yet: an unfinished entry is never replaced.
        error = moveInUnder(temporary, folder, name, &file);
    if (error != 0) {
        ::unlink(QFile::encodeName(temporary).constData());
        ::close(fd);
        return fail(error);
    }
    file_ = file;
    // A note is no work: nothing waits for it to end.
    if (kind == kSessionEnd)
        ::close(fd);
    else
        lock_ = fd;
    return true;
}

bool WorkJournal::append(const QByteArray& text) {
    if (!Active() || broken_ || lock_ < 0) return false;
    const off_t before = ::lseek(lock_, 0, SEEK_END);
    if (before < 0) return fail(errno);
    int error = 0;
    if (!WriteAll(lock_, text.constData(), text.size()) || ::fsync(lock_) != 0) error = errno;
    if (error != 0) {
        // What went in of a cut line is taken back; no later line may follow it.
        if (::ftruncate(lock_, before) == 0) ::fsync(lock_);
        broken_ = true;
    }
    return error == 0 || fail(error);
}

bool WorkJournal::Add(const QStringList& paths) {
    if (!Active() || broken_) return false;
    QStringList relatives;
    if (!relativesIn(folder_, paths, &relatives)) return false;
    return append(pathLines(relatives));
}

bool WorkJournal::Set(const QString& key, const QString& value) {
    return append(escaped(kValuePrefix + key) + '=' + escaped(value) + '\n');
}

bool WorkJournal::End() {
    if (!Active()) return true;
    // Removed while still locked: no look at the folder takes it for left work.
    if (!RemovePathInside(folder_, file_)) return false;
    file_.clear();
    if (lock_ >= 0) ::close(std::exchange(lock_, -1));
    return true;
}

bool WorkJournal::Leave() {
    if (!Active()) return true;
    if (lock_ >= 0) ::close(std::exchange(lock_, -1));
    file_.clear();
    return true;
}

QList<JournalEntry> UnfinishedWork(const QString& folder) {
    QList<JournalEntry> entries;
    for (const ReadEntry& read : entriesIn(folder, kEntryPrefix, true))
        if (read.entry.kind != kSessionEnd) entries << read.entry;
    return entries;
}

QList<StrayEntry> SetAsideStrayEntries(const QString& folder) {
    QList<StrayEntry> stray;
    const QString prefix = HiddenName(kEntryPrefix);
    for (const QString& name : namesIn(folder, kEntryPrefix)) {
        if (IsLeftoverTemporary(name)) continue;
        ReadEntry read;
        const Read found = readEntry(folder, name, true, &read);
        if (found == Read::Locked || found == Read::Missing ||
            (found == Read::Entry && writtenFor(folder, read.keys)))
            continue;
        StrayEntry entry;
        entry.damaged = found == Read::NotAnEntry;
        if (!entry.damaged) {
            entry.kind = read.entry.kind;
            entry.writtenFor = read.keys.value(QStringLiteral("folder"));
            entry.paths = read.entry.paths;
        }
        const QString aside = HiddenName(entry.damaged ? kDamagedPrefix : kOtherFolderPrefix) +
                              name.mid(prefix.size()) + QLatin1Char('.');
        // Told once: set aside, it is no longer read as an entry. A file set
        // aside before under that name stays as it is.
        if (moveInUnder(JoinPath(folder, name), folder, aside, &entry.file) != 0) continue;
        stray << entry;
    }
    return stray;
}

bool OwnsEveryPath(const JournalEntry& entry,
                   const std::function<bool(const QString& relative)>& owns) {
    for (const QString& path : entry.paths) {
        if (owns(path)) continue;
        MessageBox(
            QStringLiteral(" 未完成的工作记录列出了不是它所做的文件 ， 没有处理 ， 记录保留 ！ "
                           "\n记录 ： %1\n文件 ： %2")
                .arg(QDir::toNativeSeparators(entry.file),
                     QDir::toNativeSeparators(entry.pathOf(path))),
            QStringLiteral(" 提示 "), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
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
