#include "exchange/UnitGroupDef.h"

TfrmGroupDef* frmGroupDef = nullptr;

TfrmGroupDef::TfrmGroupDef(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmGroupDef"));
}
