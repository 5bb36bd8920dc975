#pragma once
// A folder, or a single file, that takes no writes, also for root: a
// read-only bind mount of it onto itself, undone when the object goes.
#include <QByteArray>
#include <QString>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // False where this process may not mount; the folder is then as it was.
    bool made() const { return made_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    bool made_ = false;
};
