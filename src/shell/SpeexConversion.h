#pragma once
// The player's conversion of one Speex recording, off the window thread:
// the worker owns its two files, reads its stop flag before every packet and
// reports by queued signals. A stopped or failed conversion leaves no WAV.
#include <QString>
#include <QThread>
#include <atomic>

class SpeexConversion : public QThread {
    Q_OBJECT
public:
    SpeexConversion(int job, const QString& source, const QString& target);
    ~SpeexConversion() override;

    int job() const { return job_; }
    QString target() const { return target_; }
    // Asks the run to stop and waits until it has ended.
    void stopAndWait();

signals:
    // The share of the source converted, in whole percent, each once.
    void progressed(int job, int percent);
    void converted(int job, bool ok);

protected:
    void run() override;

private:
    const int job_;
    const QString source_;
    const QString target_;
    std::atomic<bool> stop_{false};
};
