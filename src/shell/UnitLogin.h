#pragma once
// The login window: lists the users, logs one in, switches users.
#include <QDialog>

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* owner = nullptr);
};

extern TfrmLogin* frmLogin;
