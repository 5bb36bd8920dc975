/*
 * Holds the one progress receiver in a file-local pointer, null until something registers.
 */
#include "database/ExportProgress.h"

#include <utility>

namespace {

ExportProgress* registeredProgress = nullptr;

}  // namespace

ExportProgress* exportProgress() {
    return registeredProgress;
}

// std::exchange hands back the old receiver so ScopedExportProgress can restore it.
ExportProgress* setExportProgress(ExportProgress* receiver) {
    return std::exchange(registeredProgress, receiver);
}
