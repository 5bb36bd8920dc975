#include "shell/UnitSearch.h"

TSearchPanel* SearchPanel = nullptr;

TSearchPanel::TSearchPanel(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SearchPanel"));
}
