#include "exchange/UnitExport.h"

TfrmExport* frmExport = nullptr;

TfrmExport::TfrmExport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmExport"));
}
