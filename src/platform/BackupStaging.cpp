#include "platform/BackupStaging.h"

#include <stdio.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>

#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

namespace platform {

namespace {

const QString kStagingWork = QStringLiteral("staging");
const QString kSwitchWork = QStringLiteral("backup switch");
const QString kStagingValue = QStringLiteral("staging");
// The names that go in, and those that only go aside, joined by '/' (which
// no name holds).
const QString kInValue = QStringLiteral("in");
const QString kAsideValue = QStringLiteral("aside");
const QChar kNameSeparator = QLatin1Char('/');
const QString kBackupWork = QStringLiteral("backup");
const QString kFolderValue = QStringLiteral("folder");

// The only entries a switch moves.
bool isSwitchedEntry(const QString& name) {
    return name == QLatin1String(kRecordBackupDbName) || name == QLatin1String(kRecordFolderName);
}

QString stagingPrefix() {
    return HiddenName(QStringLiteral("backup-"));
}

bool isStagingName(const QString& name) {
    return name.startsWith(stagingPrefix()) && !name.contains(kNameSeparator) &&
           name.size() > stagingPrefix().size();
}

QString asideName(const QString& name) {
    return name + QStringLiteral(".old");
}

bool renamePath(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool isRealFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// One step of a switch ("+name" goes in, "-name" only aside), safe to run
// again after a kill at any point: the earlier entry goes aside into
// staging, then the staged one goes in.
bool switchEntry(const QString& backupFolder, const QString& staging, const QString& step) {
    const bool goesIn = step.startsWith(QLatin1Char('+'));
    const QString name = step.mid(1);
    const QString live = JoinPath(backupFolder, name);
    const QString staged = JoinPath(staging, name);
    const QString aside = JoinPath(staging, asideName(name));
    if (goesIn && !NameTaken(staged)) return true;  // already in
    if (NameTaken(live) && !NameTaken(aside) && !renamePath(live, aside)) return false;
    return !goesIn || renamePath(staged, live);
}

// Takes back the steps of a switch that failed part way, last first. False
// when an earlier entry could not be put back in its place (a stick pulled
// out, a file system gone read-only): the switch is then still under way.
bool takeBackSwitch(const QString& backupFolder, const QString& staging, const QStringList& plan) {
    bool back = true;
    for (auto it = plan.crbegin(); it != plan.crend(); ++it) {
        const QString name = it->mid(1);
        const QString live = JoinPath(backupFolder, name);
        const QString staged = JoinPath(staging, name);
        const QString aside = JoinPath(staging, asideName(name));
        if (it->startsWith(QLatin1Char('+')) && !NameTaken(staged) && NameTaken(live) &&
            !renamePath(live, staged))
            back = false;
        if (NameTaken(aside) && (NameTaken(live) || !renamePath(aside, live))) back = false;
    }
    return back && SyncFile(backupFolder) && SyncFile(staging);
}

// Every step, then the renames made durable before the entry may go.
bool runSwitch(const QString& backupFolder, const QString& staging, const QStringList& plan) {
    for (const QString& step : plan)
        if (!switchEntry(backupFolder, staging, step)) return false;
    return SyncFile(backupFolder) && SyncFile(staging);
}

QStringList planOf(const QStringList& staged, const QStringList& dropped) {
    QStringList plan;
    for (const QString& name : staged) plan << QLatin1Char('+') + name;
    for (const QString& name : dropped) plan << QLatin1Char('-') + name;
    return plan;
}

// The names a switch entry lists under key.
QStringList namesIn(const JournalEntry& entry, const QString& key) {
    const QString text = entry.values.value(key);
    return text.isEmpty() ? QStringList() : text.split(kNameSeparator);
}

// A switch moves only a backup's own entries through the program's own
// staging folder: one naming anything else, in its paths or its steps, is
// refused whole and kept, and told where tell is set.
bool namesOnlyItsOwn(const JournalEntry& entry, bool tell) {
    JournalEntry named = entry;
    named.paths << namesIn(entry, kInValue) << namesIn(entry, kAsideValue)
                << entry.values.value(kStagingValue);
    const auto own = [](const QString& name) {
        return isSwitchedEntry(name) || isStagingName(name);
    };
    if (tell) return OwnsEveryPath(named, own);
    return std::all_of(named.paths.cbegin(), named.paths.cend(), own);
}

// The steps of a left switch entry; false when it names anything but a
// backup's entries and a staging folder: then it is none of the program's.
bool stepsOf(const JournalEntry& entry, QStringList* plan) {
    const QStringList staged = namesIn(entry, kInValue);
    const QStringList dropped = namesIn(entry, kAsideValue);
    for (const QString& name : staged + dropped)
        if (!isSwitchedEntry(name)) return false;
    *plan = planOf(staged, dropped);
    return !plan->isEmpty() && isStagingName(entry.values.value(kStagingValue));
}

bool finishSwitch(const JournalEntry& entry, bool tell) {
    QStringList plan;
    if (!namesOnlyItsOwn(entry, tell) || !stepsOf(entry, &plan)) return false;
    const QString staging = entry.pathOf(entry.values.value(kStagingValue));
    return isRealFolder(staging) && runSwitch(entry.folder, staging, plan);
}

}  // namespace

QString MakeStagingFolder(const QString& backupFolder, WorkJournal* entry) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = stagingPrefix();
        for (int i = 0; i < 6; ++i)
            name += letters.at(int(QRandomGenerator::global()->bounded(letters.size())));
        const QString path = JoinPath(backupFolder, name);
        if (NameTaken(path)) continue;
        // Written down before the folder is made: a kill leaves no folder
        // that no entry names.
        if (!entry->Begin(backupFolder, kStagingWork, {name})) return QString();
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            if (SyncFile(backupFolder)) return path;
            ::rmdir(QFile::encodeName(path).constData());
            entry->End();
            return QString();
        }
        const int error = errno;
        entry->End();
        if (error != EEXIST) return QString();
    }
    return QString();
}

bool RemoveStagingFolder(const QString& staging, WorkJournal* entry,
                         const std::atomic<bool>* stop) {
    return RemoveTree(staging, stop) && entry->End();
}

SwitchOutcome SwitchIn(const QString& backupFolder, const QString& staging,
                       const QStringList& staged, const QStringList& dropped) {
    const QString stagingName = QFileInfo(staging).fileName();
    for (const QString& name : staged + dropped)
        if (!isSwitchedEntry(name)) return SwitchOutcome::TakenBack;
    if (!isStagingName(stagingName)) return SwitchOutcome::TakenBack;
    WorkJournal entry;
    if (!entry.Begin(backupFolder, kSwitchWork, QStringList{stagingName} + staged + dropped,
                     {{kStagingValue, stagingName},
                      {kInValue, staged.join(kNameSeparator)},
                      {kAsideValue, dropped.join(kNameSeparator)}}))
        return SwitchOutcome::TakenBack;
    const QStringList plan = planOf(staged, dropped);
    if (runSwitch(backupFolder, staging, plan)) {
        // An entry that stays is finished again at no harm: every step is done.
        entry.End();
        return SwitchOutcome::Switched;
    }
    if (takeBackSwitch(backupFolder, staging, plan)) {
        entry.End();
        return SwitchOutcome::TakenBack;
    }
    // Half switched: the entry stays for the next login or backup there to
    // carry the switch to its end, and staging holds what it needs for that.
    entry.Leave();
    return SwitchOutcome::LeftUnfinished;
}

bool FinishLeftSwitches(const QString& backupFolder, bool tellForeign) {
    int left = 0;
    const int finished = FinishUnfinishedWork(
        backupFolder, {{kSwitchWork, [&left, tellForeign](const JournalEntry& entry) {
                            ++left;
                            return finishSwitch(entry, tellForeign);
                        }}});
    return finished == left;
}

bool HoldsLeftStaging(const QString& backupFolder) {
    for (const JournalEntry& entry : UnfinishedWork(backupFolder))
        if (entry.kind == kStagingWork) return true;
    return false;
}

bool RemoveLeftStaging(const QString& backupFolder, const std::atomic<bool>* stop) {
    const QList<JournalEntry> left = UnfinishedWork(backupFolder);
    // The staging folders whose switch has not ended hold the only copy of a
    // backup's entries, and stay.
    QSet<QString> switching;
    for (const JournalEntry& entry : left)
        if (entry.kind == kSwitchWork) switching << entry.values.value(kStagingValue);
    bool removed = true;
    FinishUnfinishedWork(left, {{kStagingWork, [&](const JournalEntry& entry) {
                                     const bool gone =
                                         entry.paths.size() == 1 &&
                                         isStagingName(entry.paths.front()) &&
                                         !switching.contains(entry.paths.front()) &&
                                         RemoveInside(backupFolder, entry.paths.front(), stop);
                                     removed = removed && gone;
                                     return gone;
                                 }}});
    return removed;
}

bool RememberBackupFolder(const QString& userDir, const QString& backupFolder, WorkJournal* entry) {
    return entry->Begin(userDir, kBackupWork, {},
                        {{kFolderValue, QFileInfo(backupFolder).absoluteFilePath()}});
}

QMap<QString, JournalFinisher> BackupFinishers() {
    return {{kBackupWork, [](const JournalEntry& entry) {
                 const QString folder = entry.values.value(kFolderValue);
                 return QFileInfo(folder).isDir() && FinishLeftSwitches(folder);
             }}};
}

}  // namespace platform
