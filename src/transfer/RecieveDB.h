#pragma once
// Copies the telephone's database, byte for byte, into "Rec.bin" in the
// user folder.
#include <atomic>
#include <memory>

#include "platform/SafeSave.h"
#include "transfer/TransferWorker.h"

class RecieveDb : public TransferWorker {
    Q_OBJECT
public:
    // usbConnected is the main window's flag; it must outlive the worker.
    RecieveDb(const QString& userFolder, const QString& portName,
              const std::atomic<bool>& usbConnected, QObject* parent = nullptr);
    ~RecieveDb() override;

    QString ReceivedPath() const;

protected:
    void Execute() override;

private:
    void InitPaths(const QString& userFolder);
    // Answers true when the database arrived whole.
    bool ReceiveLoop(Package& link);
    void StartFile();
    bool FinishFile();

    QString userFolder_;
    const std::atomic<bool>& usbConnected_;
    std::unique_ptr<platform::SafeSave> output_;
};
