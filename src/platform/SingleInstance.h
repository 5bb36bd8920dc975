#pragma once
// Refuses a second copy of the program: a lock file named after the guard's
// name in the user's runtime folder, held for the guard's lifetime. A lock
// left by a process that died is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstanceGuard {
public:
    // folder empty: the user's runtime folder (per-user, so two users on one
    // machine do not block each other).
    explicit SingleInstanceGuard(const QString& name, const QString& folder = QString());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another holder (this process or another) had the guard first
    // or the lock could not be made.
    bool alreadyRunning() const { return !held_; }
    QString lockFilePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace platform
