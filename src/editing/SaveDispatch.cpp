/*
 * Picks the save the Save command runs from the selected node's root text and depth, and tells
 * which of those saves belong to the card view. Only the six listed roots give a target; any other
 * root text gives None.
 */
#include "editing/SaveDispatch.h"

#include "shell/TreeNodes.h"

SaveTarget SaveTargetFor(const QString& rootText, int level) {
    struct Root {
        const QString& text;
        SaveTarget atRoot;
        SaveTarget below;
    };
    const Root roots[] = {
        {shell::kCardRoot, SaveTarget::CardGroupList, SaveTarget::CardGroup},
        {shell::kDirectoryRoot, SaveTarget::DepartmentList, SaveTarget::StaffList},
        {shell::kResourceRoot, SaveTarget::ResGroupList, SaveTarget::LocalResources},
        {shell::kRecordingRoot, SaveTarget::CallRecordingNote, SaveTarget::CallRecordingNote},
        {shell::kCallRoot, SaveTarget::CallRecords, SaveTarget::CallRecords},
        {shell::kLocalRecordingRoot, SaveTarget::LocalRecordingTitle,
         SaveTarget::LocalRecordingTitle},
    };
    for (const Root& root : roots)
        if (root.text == rootText) return level > 0 ? root.below : root.atRoot;
    return SaveTarget::None;
}

// Only these seven targets are card-view saves. None, the recording targets and CallRecords give
// false.
bool IsCardViewTarget(SaveTarget target) {
    switch (target) {
        case SaveTarget::CardGroup:
        case SaveTarget::StaffList:
        case SaveTarget::LocalResources:
        case SaveTarget::CardGroupList:
        case SaveTarget::DepartmentList:
        case SaveTarget::ResGroupList:
        case SaveTarget::FoundMembers:
            return true;
        default:
            return false;
    }
}
