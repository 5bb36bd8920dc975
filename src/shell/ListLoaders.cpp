// The editor column and the id allocators' refill from the category lists.
#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>

#include "core/GroupIndex.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

using namespace shell;

namespace {

// Refills an allocator with the ids of a category list. An item without a
// name keeps its id taken all the same, so no new item is given it.
void rebuildIndex(TGroupIndex* index, const QString& path, const QString& nameCaption,
                  const QString& idCaption) {
    if (!index) return;
    index->Clear();
    if (!QFileInfo::exists(path)) return;
    const QStringList lines = LoadListFile(path);
    if (lines.isEmpty()) return;
    const QStringList header = SplitCommaText(lines[0]);
    const int nameColumn = IndexOfLabel(header, nameCaption);
    const int idColumn = IndexOfLabel(header, idCaption);
    if (nameColumn < 0 || idColumn < 0) return;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = SplitCommaText(lines[i]);
        if (fields.size() <= std::max(nameColumn, idColumn)) continue;
        const QString id = TrimmedField(fields[idColumn]);
        const QString name = TrimmedField(fields[nameColumn]);
        index->SetIndex(id, name.isEmpty() ? id : name);
    }
}

}  // namespace

void TfrmMain::ClearEditor() {
    platform::StringGrid* editor = sgEdit->grid();
    const int rows = std::min(editor->rowCount(), 20);
    for (int r = 0; r < rows; ++r) editor->setCell(1, r, QString());
}

void TfrmMain::ShowRowInEditor(int row) {
    if (!tvTree->currentItem()) return;
    const QTreeWidgetItem* root = RootOf(tvShape->currentItem());
    const QString rootText = root ? root->text(0) : QString();
    platform::StringGrid* editor = sgEdit->grid();
    const platform::StringGrid* list = sgList->grid();
    for (int r = 0; r < editor->rowCount(); ++r) editor->setCell(1, r, QString());
    if (ViewName == kRecordView) {
        if (rootText == kLocalRecordingRoot) editor->setCell(1, 0, list->cell(1, row));
        if (rootText == kRecordingRoot) editor->setCell(1, 0, list->cell(8, row));
    } else {
        if (IndexOfGridLabel(list, CaptionsOf(&TParamL::CardGroupLabel).Stat) < 0) return;
        for (int r = 0; r < editor->rowCount(); ++r)
            editor->setCell(1, r, TrimmedField(list->cell(r, row)));
    }
    sgEdit->setEnabled(true);
}

void TfrmMain::RebuildCardGroupIndex() {
    const CARDGROUP captions = CaptionsOf(&TParamL::CardGroupLabel);
    rebuildIndex(CardGroupIndex.get(), CacheDir + QStringLiteral("Groups.lst"),
                 captions.CardGroupName, captions.CardGroupId);
}

void TfrmMain::RebuildDepIndex() {
    const DEPARTMENT captions = CaptionsOf(&TParamL::DepartmentLabel);
    rebuildIndex(DepIndex.get(), CacheDir + QStringLiteral("Deps.lst"), captions.DepName,
                 captions.DepId);
}

void TfrmMain::RebuildResGroupIndex() {
    const RESGROUP captions = CaptionsOf(&TParamL::ResGroupLabel);
    rebuildIndex(ResGroupIndex.get(), CacheDir + QStringLiteral("Ress.lst"), captions.ResourceName,
                 captions.ResourceId);
}
