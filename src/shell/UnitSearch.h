#pragma once
// The record search dialog.
#include <QDialog>

class TSearchPanel : public QDialog {
    Q_OBJECT
public:
    explicit TSearchPanel(QWidget* owner = nullptr);
};

extern TSearchPanel* SearchPanel;
