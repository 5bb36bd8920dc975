// Stand-ins for the list saving and loading of the main window, which the
// save gate calls. Until the list loaders exist no list can hold edits, so the
// gate never reaches them; the list savers and loaders replace this file.
#include "shell/UnitMain.h"

bool TfrmMain::SaveCurrentList() {
    return false;
}

void TfrmMain::ShowSelectedNode() {}

// Deleting recordings belongs to the list editing; until it comes the
// player's delete button deletes nothing and goes on with the list as it is.
void TfrmMain::DeleteRecordingsAndReload() {}
