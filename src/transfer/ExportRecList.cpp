#include "transfer/ExportRecList.h"

TExportRec* ExportRec = nullptr;

TExportRec::TExportRec(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExportRec"));
}
