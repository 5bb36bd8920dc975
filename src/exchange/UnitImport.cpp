#include "exchange/UnitImport.h"

TfrmImport* frmImport = nullptr;

TfrmImport::TfrmImport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmImport"));
}
