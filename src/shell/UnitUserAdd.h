#pragma once
// The add-user and change-password dialog of the login window.
#include <QDialog>

class TfrmUserAdd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserAdd(QWidget* owner = nullptr);
};

extern TfrmUserAdd* frmUserAdd;
