#include "shell/UnitUserAdd.h"

TfrmUserAdd* frmUserAdd = nullptr;

TfrmUserAdd::TfrmUserAdd(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmUserAdd"));
    setWindowTitle(QStringLiteral("添加用户"));
}
