#pragma once
// Converts an Ogg Speex recording (".spx": narrowband, wideband or
// ultra-wideband, mono or stereo, as its header says) into a 16-bit PCM WAV
// file at the header's rate.
#include <QString>

namespace platform {

// Writes the WAV beside the target under a temporary name and renames it
// over the target only when the whole stream was decoded and written; on
// failure the target is left as it was. True on success.
bool SpeexToWav(const QString& source, const QString& target);

}  // namespace platform
