#include "transfer/UnitCom.h"

TfrmCom* frmCom = nullptr;

TfrmCom::TfrmCom(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCom"));
}
