#pragma once
// The choice of the grouping field for imports.
#include <QDialog>

class TfrmGroupDef : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroupDef(QWidget* owner = nullptr);
};

extern TfrmGroupDef* frmGroupDef;
