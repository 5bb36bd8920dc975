/*
 * Builds the about dialog in code as a column of labels: the product name, the version read from
 * the program file, the rights holder and a web link. Clicking the link passes its address to the
 * desktop shell to open, and the OK button hides the dialog.
 */
#include "shell/UnitAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/DesktopShell.h"
#include "platform/FileVersion.h"
#include "platform/ProgramFolder.h"
#include "shell/AboutSettings.h"

// The shared instance pointer starts null and nothing in this file sets it.
TAboutBox* AboutBox = nullptr;

namespace {

// Parents the label to owner, gives it an object name so that it can be found by name, and appends
// it to the column.
QLabel* addLabel(QWidget* owner, QVBoxLayout* column, const char* name, const QString& text) {
    auto* label = new QLabel(text, owner);
    label->setObjectName(QString::fromLatin1(name));
    column->addWidget(label);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    auto* column = new QVBoxLayout(this);
    lblProductName = addLabel(this, column, "lblProductName", QStringLiteral("澜贝录音翎助"));
    lblVersion = addLabel(this, column, "lblVersion",
                          platform::GetFileVersionText(platform::ProgramFolder::programFile()));
    lblCopyright = addLabel(this, column, "lblCopyright",
                            QStringLiteral("版权所有 © ") + QString::fromUtf16(TC_RIGHTS_HOLDER));
    const QString address = QString::fromUtf16(TC_WEB_ADDRESS);
    // The address is HTML-escaped where it appears as both href and text, so characters such as &
    // or quotes cannot break the anchor markup.
    lblWebAddress = addLabel(this, column, "lblWebAddress",
                             QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    // Rich text makes the anchor a link, and the interaction flags let both mouse and keyboard
    // activate it; linkActivated then delivers the href to lblWebAddressClick.
    lblWebAddress->setTextFormat(Qt::RichText);
    lblWebAddress->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                           Qt::LinksAccessibleByKeyboard);
    connect(lblWebAddress, &QLabel::linkActivated, this, &TAboutBox::lblWebAddressClick);

    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // OK hides the dialog instead of accepting it, so the same dialog can be shown again.
    connect(btnOK, &QPushButton::clicked, this, &QWidget::hide);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOK);
    column->addLayout(row);
}

void TAboutBox::lblWebAddressClick(const QString& address) {
    platform::desktopShell().open(address);
}
