#pragma once
// The card and staff search dialog.
#include <QDialog>

class TCardSearch : public QDialog {
    Q_OBJECT
public:
    explicit TCardSearch(QWidget* owner = nullptr);
};

extern TCardSearch* CardSearch;
