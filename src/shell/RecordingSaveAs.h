#pragma once
// Saving a copy of a recording under a name the user picks, shared by the
// player's save button and the list's save-as command.
#include <QString>

class QWidget;

namespace shell {

// Asks for the file to save to. Empty when the user cancelled, kept an
// existing file, or chose a file the program keeps (the recording itself or
// its converted copy among them).
QString askRecordingTarget(QWidget* parent, const QString& suggested);

// Copies the source to the target, or with `convert` writes the WAV made from
// the Speex source; the target is replaced only by a complete file. Tells the
// user how it went; true on success.
bool saveRecordingCopy(const QString& source, const QString& target, bool convert);

}  // namespace shell
