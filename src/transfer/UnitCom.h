#pragma once
// The serial transfer window.
#include <QDialog>

class TfrmCom : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCom(QWidget* owner = nullptr);
};

extern TfrmCom* frmCom;
