#pragma once
// Converts an Ogg Speex recording (".spx": narrowband, wideband or
// ultra-wideband, mono or stereo, as its header says) into a 16-bit PCM WAV
// file at the header's rate, holding exactly the samples the reference
// decoder writes: the first Speex stream of the file (other logical streams,
// such as a skeleton, are skipped) up to its last page, trimmed at both ends
// by the pages' granule positions.
#include <QString>
#include <atomic>
#include <functional>

namespace platform {

// What a caller on another thread sees of a conversion: a stop it may ask
// for, read before every packet, and the share of the source read so far.
struct SpeexProgress {
    const std::atomic<bool>* stop = nullptr;
    // Bytes of the source read and its size; called at most once a page.
    std::function<void(qint64 read, qint64 size)> read;
};

// Writes the WAV beside the target under a temporary name and renames it
// over the target only when the whole stream was decoded and written; on
// failure or a stop the target is left as it was and no other file stays.
// True on success.
bool SpeexToWav(const QString& source, const QString& target,
                const SpeexProgress& progress = SpeexProgress());

}  // namespace platform
