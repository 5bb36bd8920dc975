#pragma once
// An edit field that shows every typed character as "#".
#include <QLineEdit>

namespace shell {

QLineEdit* NewMaskedEdit(QWidget* parent, const char* name, int maxLength);

// Overwrites the typed password where the field keeps it and empties the
// field, its undo history included.
void WipeMaskedEdit(QLineEdit* edit);

}  // namespace shell
