#include "shell/UnitCardSearch.h"

TCardSearch* CardSearch = nullptr;

TCardSearch::TCardSearch(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CardSearch"));
}
