#pragma once
// The program's windows: created once, in a fixed order with the main window
// first, and destroyed in the reverse order when the run ends.
#include <QList>

class QWidget;

// Creates the twelve windows and sets their globals. The main window's
// constructor creates the settings and the debug log before any other window.
void CreateWindowSet();
// Destroys them, last created first, so the main window goes last.
void DestroyWindowSet();
// The windows in their order of creation (empty before CreateWindowSet).
QList<QWidget*> WindowSet();
