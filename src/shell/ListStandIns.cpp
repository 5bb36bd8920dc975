// Deleting recordings belongs to the list editing; until it comes the
// player's delete button deletes nothing and goes on with the list as it is.
#include "shell/UnitMain.h"

void TfrmMain::DeleteRecordingsAndReload() {}
