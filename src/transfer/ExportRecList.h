#pragma once
// The recording picker: which recordings to fetch from the telephone.
#include <QDialog>

class TExportRec : public QDialog {
    Q_OBJECT
public:
    explicit TExportRec(QWidget* owner = nullptr);
};

extern TExportRec* ExportRec;
