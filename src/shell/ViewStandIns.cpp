// Stand-ins for the command states, the Save state and the record count of
// the main window, which the tree and list handlers call. The views replace
// this file; until then every command keeps its design state.
#include "shell/UnitMain.h"

void TfrmMain::UpdateSaveState() {}

void TfrmMain::UpdateCommandStates(int) {}

void TfrmMain::ShowRecordCount() {}
