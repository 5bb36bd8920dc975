#pragma once
// Where a telephone recording lives on this computer. The telephone names its
// recordings by absolute paths under its own folders; the program keeps each
// file under the user's recording folder at the path below that folder. The
// path comes from the telephone or from a list, so it is checked before it
// names a file here.
#include <QString>
#include <QStringList>

// The telephone's recording folders, whose part is dropped from a path.
inline constexpr const char* kTelephoneRecordFolders[] = {"/mnt/mmc/record/",
                                                          "/data/local/record/"};

// The path below the recording folder: the part after a telephone folder, or
// for any other absolute path the whole path without its leading "/", or a
// relative path (a list shows names without the telephone folder) as it is.
// Empty when a part is empty, "." or "..", or holds a backslash or a
// control character: such a path could lead out of the folder.
QString RelativeRecordingPath(const QString& path);

// The local file of a recording path inside `folder`; empty when refused.
QString LocalRecordingPath(const QString& folder, const QString& path);

// The files of a call: the stored list "a, b, " split into its names.
QStringList SplitRecordingList(const QString& list);

// The folder below the recording folder where the player keeps the WAV copies
// it converts.
inline constexpr const char* kConvertedFolderName = "tmp";

// The name of the converted copy of the recording at relative below the
// recording folder. It holds the whole path, so recordings of one name in
// different folders never share a copy.
QString ConvertedRecordingName(const QString& relative);
