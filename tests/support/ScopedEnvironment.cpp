/*
 * Remembers whether the variable was set, and its value, then sets or clears it. On destruction it
 * puts back exactly that state, clearing the variable again if it was unset before.
 */
#include "ScopedEnvironment.h"

#include <QtGlobal>

namespace {
void setOrClear(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<QByteArray> value)
    : name_(name) {
    // An unset variable leaves saved_ empty, while a variable set to an empty value saves that
    // empty value, so both states come back correctly.
    if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
    setOrClear(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    setOrClear(name_, saved_);
}
