#pragma once
// The card import window.
#include <QDialog>

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImport(QWidget* owner = nullptr);
};

extern TfrmImport* frmImport;
