#pragma once
// The card and staff search dialog: up to two keywords, the range (cards or
// the internal directory) and the inverted search; the main window runs it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TCardSearch : public QDialog {
    Q_OBJECT
public:
    explicit TCardSearch(QWidget* owner = nullptr);

    void FormShow();
    void FormHide();
    void CardSearchBtnClick();
    void CardCancelBtnClick();

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* KeyOne = nullptr;
    QLineEdit* KeyTwo = nullptr;
    QComboBox* CardCB = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* InvertedCHK = nullptr;
    QPushButton* CardSearchBtn = nullptr;
    QPushButton* CardCancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

extern TCardSearch* CardSearch;
