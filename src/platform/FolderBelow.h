#pragma once
// The one descent below a folder by descriptors. A folder the caller names
// (the data folder, a user's `record` folder, a backup folder) may itself be
// reached through links: it is the caller's own, the root. Everything below
// it is reached one name at a time from the root's descriptor without
// following a link, so nothing is read, made, moved or removed through one.
#include <QString>

namespace platform {

// What a descent does with a folder missing on the way.
enum class MissingFolders { Fail, Make };

// The folder at relative below root (root itself when relative is empty),
// each name opened without following a link; with MissingFolders::Make a
// missing one is made (mkdirat), never through a link. The descriptor, or -1
// with errno (ELOOP or ENOTDIR where a link or a file stands on the way,
// EINVAL for a relative path that is not plain); NotPlainBelow (Deleter.h)
// names what such a descent met.
int OpenFolderBelow(const QString& root, const QString& relative,
                    MissingFolders missing = MissingFolders::Fail);

}  // namespace platform
