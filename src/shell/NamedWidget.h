#pragma once
// A control carrying its name as objectName and accessibleName, so tests and
// assistive tools find it by the name the system gives it.
#include <QLatin1String>
#include <QWidget>

namespace shell {

template <class W>
W* NewNamed(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleName(QLatin1String(name));
    return widget;
}

}  // namespace shell
