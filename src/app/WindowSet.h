#pragma once
// The program's windows: twelve, in a fixed order with the main window
// first, and destroyed in the reverse order of their creation when the run
// ends.
#include <QList>

class QWidget;

// Creates the twelve windows and sets their globals. The main window's
// constructor creates the settings and the debug log before any other window.
void CreateWindowSet();
// The start makes only what the login needs before it paints (the main
// window, the login and its add-user dialog); the others follow with
// CreateOtherWindows, which makes those not yet made.
void CreateLoginWindows();
void CreateOtherWindows();
// Destroys them, last created first, so the main window goes last.
void DestroyWindowSet();
// The windows made so far, in their fixed order (empty before any is made).
QList<QWidget*> WindowSet();
