#pragma once
// Folders the program makes for a while beside the user's own files (the
// staging folder of a backup in a folder the user chose). Each holds a mark,
// written as it is made, that names the program and the process that made
// it. Only a folder holding that mark, of a process that is gone, is ever
// removed as a leftover: a folder's name alone never makes it the program's.
#include <QString>
#include <QStringList>
#include <atomic>

namespace platform {

// The file inside an owned folder that marks it.
inline constexpr const char* kOwnerMarkName = ".telcompanion-owner";

// Makes a new folder in parent, named prefix and six random letters or
// digits, holding the mark of this process. Its path, or an empty text when
// it could not be made and marked (nothing is left then).
QString MakeOwnedFolder(const QString& parent, const QString& prefix);

// Whether folder (not a link) holds the program's mark of this process.
bool OwnedByThisProcess(const QString& folder);
// Whether folder (not a link) holds the program's mark of a process that has
// ended: made before the machine last started, or naming a process that no
// longer runs. A mark from another machine, or one that cannot be read, is
// taken for a live one.
bool OwnedByEndedProcess(const QString& folder);

// The folders in parent, named prefix and more, that a process now ended
// made and left.
QStringList LeftOwnedFolders(const QString& parent, const QString& prefix);

// Removes an owned folder with everything in it; links are removed, never
// followed. The mark goes last, so a removal that is stopped (stop set,
// read between files) or fails leaves a folder still marked, which a later
// clean-up removes. False when folder holds no mark or not all of it went.
bool RemoveOwnedFolder(const QString& folder, const std::atomic<bool>* stop = nullptr);

}  // namespace platform
