#pragma once
// Hands a framed package file to the telephone frame by frame, paced by the
// telephone's replies, and deletes the file at the end.
#include <QByteArray>
#include <QString>

#include "transfer/TransferWorker.h"

class FilePackage;

class thdSend : public TransferWorker {
    Q_OBJECT
public:
    // userBase is the user folder; the package file is its "Rec.bin".
    thdSend(const QString& userBase, const QString& portName, QObject* parent = nullptr);
    ~thdSend() override;

    QString PackagePath() const;

protected:
    void Execute() override;

private:
    void InitPaths(const QString& userBase);
    // Answers true when the telephone took every frame and the end was sent.
    bool SendLoop(Package& link, FilePackage& reader);

    QString userBase_;
    QByteArray lastFrame_;
};
