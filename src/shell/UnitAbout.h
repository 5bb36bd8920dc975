#pragma once
// The about box: the program's name and version, its rights holder and its
// web address, which opens in the browser when clicked.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    void lblWebAddressClick(const QString& address);

    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWebAddress = nullptr;
    QPushButton* btnOK = nullptr;
};

extern TAboutBox* AboutBox;
