#include "shell/UnitLogin.h"

TfrmLogin* frmLogin = nullptr;

TfrmLogin::TfrmLogin(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("翎助登录"));
}
