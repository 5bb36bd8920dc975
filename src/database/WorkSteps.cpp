/*
 * Keeps the one registered step in a function-local static, shared by registration and
 * DatabaseStep.
 */
#include "database/WorkSteps.h"

#include <utility>

namespace {

std::function<void()>& registeredStep() {
    static std::function<void()> step;
    return step;
}

}  // namespace

std::function<void()> setDatabaseStep(std::function<void()> step) {
    return std::exchange(registeredStep(), std::move(step));
}

void DatabaseStep() {
    if (registeredStep()) registeredStep()();
}
