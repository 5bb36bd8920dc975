// Stand-in for the list saving of the main window, which the save gate calls;
// the list savers replace it.
#include "shell/UnitMain.h"

bool TfrmMain::SaveCurrentList() {
    return false;
}

// Deleting recordings belongs to the list editing; until it comes the
// player's delete button deletes nothing and goes on with the list as it is.
void TfrmMain::DeleteRecordingsAndReload() {}
