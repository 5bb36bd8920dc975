#pragma once
// The one way the program deletes files and folder trees. Every deletion
// names the folder it works in; the path below it is walked one name at a
// time without following a link, so a link inside the folder (to a file or
// a folder elsewhere) is removed itself and never leads a deletion out.
#include <QString>
#include <QStringList>
#include <atomic>

namespace platform {

// Removes the entry at relative inside folder: a file or a link is
// unlinked, a folder goes with everything in it. relative is plain
// (IsPlainRelative), else it is refused. folder itself may be
// reached through links (it is the caller's own); nothing below it is.
// True when the entry is gone (or was not there); false when it was
// refused, stopped (stop set, read between entries) or not all of it went.
bool RemoveInside(const QString& folder, const QString& relative,
                  const std::atomic<bool>* stop = nullptr);

// The same for an absolute or folder-relative path that must lie inside
// folder by its text (RelativeInside); refused otherwise.
bool RemovePathInside(const QString& folder, const QString& path,
                      const std::atomic<bool>* stop = nullptr);

// Removes a whole folder tree whose own path the caller vouches for; when
// that path is a link, the link alone goes. Same answer as RemoveInside.
bool RemoveTree(const QString& folder, const std::atomic<bool>* stop = nullptr);

// The path of path relative to folder when it lies inside it by its text,
// else an empty text: a relative path must be plain (IsPlainRelative); an
// absolute one must hold no "..", which is never resolved as text (after a
// link it names another place), and begin with the folder (as FolderPath
// gives it). The one answer of the program to whether a path lies inside a
// folder.
QString RelativeInside(const QString& folder, const QString& path);

// Whether relative is plain names joined by single '/' that lead below a
// folder: not empty nor absolute, no name empty, "." or "..". The only form
// a deletion takes, and the form a journal keeps its paths in.
bool IsPlainRelative(const QString& relative);

// Whether relative is plain and leads below root with no link on its way:
// each name before its last that is there is a real folder, and its last is
// no link. root itself may be a link (a user's record folder moved to
// another disk); nothing below it is. The one answer to whether a path lies
// plainly below its root.
bool PlainBelow(const QString& root, const QString& relative);
// Where it does not: the path of the first name on the way that is a link
// (or, before the last, no folder); empty where there is none.
QString NotPlainBelow(const QString& root, const QString& relative);

// The root a path of a user's folder lies below, and its path below that
// root: the user's record folder for what lies in it (it may be a link the
// user made), the user folder for the rest.
struct RootedPath {
    QString root;
    QString below;
};
RootedPath RootOfUserPath(const QString& userDir, const QString& relative);
// Removes the entry at relative in a user's folder from its root, as
// RemoveInside does.
bool RemoveUserPath(const QString& userDir, const QString& relative);

}  // namespace platform
