#pragma once
// The card export window.
#include <QDialog>

class TfrmExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExport(QWidget* owner = nullptr);
};

extern TfrmExport* frmExport;
