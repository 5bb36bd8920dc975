#pragma once
// An edit field that shows every typed character as "#".
#include <QLineEdit>

namespace shell {

QLineEdit* NewMaskedEdit(QWidget* parent, const char* name, int maxLength);

}  // namespace shell
