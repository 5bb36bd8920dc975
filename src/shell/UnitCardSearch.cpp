/*
 * Builds the card search dialog in code. Every show disables the main window and preselects the
 * range from the main window's CardSearchRoot, and every hide enables it again. A search checks
 * the keywords, hides the dialog and only then hands the keywords, range and inverted flag to the
 * main window's SearchCards, so the main window is usable again when that runs.
 */
#include "shell/UnitCardSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Blanks.h"
#include "platform/MessageService.h"
#include "shell/NamedWidget.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

// The shared instance pointer starts null and nothing in this file sets it.
TCardSearch* CardSearch = nullptr;

TCardSearch::TCardSearch(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CardSearch"));
    setWindowTitle(QStringLiteral("名片管理查询"));
    // Stays on top because the main window beneath it is disabled while it is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* bottom = shell::NewNamed<QWidget>(this, "bottom");
    // The coloured palette with auto-fill is set on the inner widget that holds everything, so the
    // whole dialog face takes the colour.
    QPalette sky = bottom->palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    bottom->setPalette(sky);
    bottom->setAutoFillBackground(true);
    (new QVBoxLayout(this))->addWidget(bottom);
    auto* column = new QVBoxLayout(bottom);

    GroupBox1 = shell::NewNamed<QGroupBox>(bottom, "GroupBox1");
    GroupBox1->setTitle(QStringLiteral("基本查询方式"));
    auto* basic = new QGridLayout(GroupBox1);
    KeyOne = shell::NewNamed<QLineEdit>(GroupBox1, "KeyOne");
    KeyTwo = shell::NewNamed<QLineEdit>(GroupBox1, "KeyTwo");
    CardCB = shell::NewNamed<QComboBox>(GroupBox1, "CardCB");
    // The order matters: FormShow picks index 0 for the card root and 1 for the directory root.
    CardCB->addItems({shell::kCardRoot, shell::kDirectoryRoot});
    basic->addWidget(new QLabel(QStringLiteral("关键字1："), GroupBox1), 0, 0);
    basic->addWidget(KeyOne, 0, 1);
    basic->addWidget(new QLabel(QStringLiteral("关键字2："), GroupBox1), 1, 0);
    basic->addWidget(KeyTwo, 1, 1);
    basic->addWidget(new QLabel(QStringLiteral("查询范围 ："), GroupBox1), 2, 0);
    basic->addWidget(CardCB, 2, 1);
    column->addWidget(GroupBox1);

    GroupBox2 = shell::NewNamed<QGroupBox>(bottom, "GroupBox2");
    GroupBox2->setTitle(QStringLiteral("其它查询方式"));
    InvertedCHK = shell::NewNamed<QCheckBox>(GroupBox2, "InvertedCHK");
    InvertedCHK->setText(QStringLiteral("反相查询"));
    (new QVBoxLayout(GroupBox2))->addWidget(InvertedCHK);
    column->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    CardSearchBtn = shell::NewNamed<QPushButton>(bottom, "CardSearchBtn");
    CardSearchBtn->setText(QStringLiteral("查询"));
    CardSearchBtn->setDefault(true);
    CardCancelBtn = shell::NewNamed<QPushButton>(bottom, "CardCancelBtn");
    CardCancelBtn->setText(QStringLiteral("取消"));
    buttons->addStretch(1);
    buttons->addWidget(CardSearchBtn);
    buttons->addWidget(CardCancelBtn);
    column->addLayout(buttons);
    connect(CardSearchBtn, &QPushButton::clicked, this, &TCardSearch::CardSearchBtnClick);
    connect(CardCancelBtn, &QPushButton::clicked, this, &TCardSearch::CardCancelBtnClick);
}

void TCardSearch::showEvent(QShowEvent* event) {
    // The base handler runs first, then FormShow on every show, not only the first.
    QDialog::showEvent(event);
    FormShow();
}

void TCardSearch::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TCardSearch::FormShow() {
    // Without a main window nothing is disabled and the range keeps its last choice. Any
    // CardSearchRoot other than the card root selects the directory.
    if (!frmMain) return;
    frmMain->setEnabled(false);
    CardCB->setCurrentIndex(frmMain->CardSearchRoot == shell::kCardRoot ? 0 : 1);
}

void TCardSearch::FormHide() {
    // Runs on every hide: cancel, a search, Escape or the close button all pass through hideEvent.
    if (frmMain) frmMain->setEnabled(true);
}

void TCardSearch::CardCancelBtnClick() {
    hide();
}

void TCardSearch::CardSearchBtnClick() {
    // Trimmed first, so a keyword of blanks alone counts as empty.
    const QString keyword1 = platform::trimBlanks(KeyOne->text());
    const QString keyword2 = platform::trimBlanks(KeyTwo->text());
    // One keyword is enough. When both are empty the message shows and the dialog stays open with
    // its input.
    if (keyword1.isEmpty() && keyword2.isEmpty()) {
        platform::MessageBox(QStringLiteral("关键字至少有一个不为空"), QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    // The range is the combo's text, one of the two root names, read before the dialog hides.
    const QString range = CardCB->currentText();
    // Hiding first runs FormHide, which enables the main window again before SearchCards works
    // with it.
    hide();
    if (frmMain) frmMain->SearchCards(keyword1, keyword2, range, InvertedCHK->isChecked());
}
