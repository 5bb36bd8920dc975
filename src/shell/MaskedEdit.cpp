/*
 * Makes password edits that mask each character as "#" at once, all sharing one style that the
 * application owns, and empties them again.
 */
#include "shell/MaskedEdit.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

#include "shell/UserPassword.h"

namespace shell {

namespace {

class HashMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The mask is "#" with no delay, so a typed character is never shown, not even briefly.
        if (hint == SH_LineEdit_PasswordCharacter) return '#';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* hashMaskStyle() {
    // One style for every masked edit, made on first use and parented to the application; the
    // QPointer turns null if it is destroyed, so the next call makes a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new HashMaskStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

QLineEdit* NewMaskedEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyle(hashMaskStyle());
    // Zero or a negative length keeps QLineEdit's own limit.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

void WipeMaskedEdit(QLineEdit* edit) {
    QString text = edit->text();
    WipePassword(text);
    edit->setText(QString());
}

}  // namespace shell
