#pragma once
// Writes a 16-bit PCM RIFF WAV file beside its target and renames it over
// the target only when every write and the flush succeeded.
#include <QFile>
#include <QString>
#include <cstdint>

namespace platform {

class WavWriter {
public:
    WavWriter(const QString& target, int sampleRate, int channels);
    // Removes the temporary file unless commit() succeeded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return ok_; }
    // Interleaved samples; count is the number of int16 values.
    void write(const int16_t* samples, int count);
    // Completes the header and puts the file in place; true on success.
    bool commit();

private:
    bool writeHeader(uint32_t dataBytes);

    QString target_;
    QString temporary_;  // the program's own new file beside the target
    QFile file_;
    int sampleRate_;
    int channels_;
    uint64_t dataBytes_ = 0;
    bool ok_ = false;
    bool committed_ = false;
};

}  // namespace platform
