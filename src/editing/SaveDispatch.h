#pragma once
// Which save the Save command runs, chosen by the root and depth of the node
// selected in the hidden id tree.
#include <QString>

enum class SaveTarget {
    None,  // not a root of either view: nothing can be saved
    CardGroup,
    StaffList,
    LocalResources,
    CardGroupList,
    DepartmentList,
    ResGroupList,
    CallRecordingNote,
    CallRecords,  // nothing of a call record is edited
    LocalRecordingTitle,
    FoundMembers,  // search hits of cards or staff, whatever node is selected
};

SaveTarget SaveTargetFor(const QString& rootText, int level);
// Card-view saves refresh the Save state after a success.
bool IsCardViewTarget(SaveTarget target);
