#pragma once
// What long database work (merges, table copies) does between two of its
// steps: the window registers a step that lets it repaint; with none
// registered the work runs straight through. The database layer knows no
// window.
#include <functional>

// Registers the step (empty: none); answers the one it replaces.
std::function<void()> setDatabaseStep(std::function<void()> step);

// Runs the registered step, if any.
void DatabaseStep();
