// The table of the three container kinds and the small steps the tree
// commands share.
#include "editing/TreeKinds.h"

#include <QTreeWidgetItem>

#include "core/GroupIndex.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

namespace editing {

// Compares the exact root text. The record view's roots, or any other text, give nullopt, and
// callers then skip every container step.
std::optional<ContainerKind> KindOfRoot(const QString& rootText) {
    if (rootText == shell::kCardRoot) return ContainerKind::CardGroup;
    if (rootText == shell::kDirectoryRoot) return ContainerKind::Department;
    if (rootText == shell::kResourceRoot) return ContainerKind::Category;
    return std::nullopt;
}

namespace {

// Each info function takes its captions through shell::CaptionsOf on every call, so no table is
// cached between calls. The last field, parentCaption, stays empty here and for categories.
ContainerKindInfo cardGroupInfo() {
    const CARDGROUP c = shell::CaptionsOf(&TParamL::CardGroupLabel);
    return {ContainerKind::CardGroup,
            shell::kCardRoot,
            QStringLiteral("分组"),
            QStringLiteral("Groups.lst"),
            QStringLiteral("Grp"),
            QStringLiteral("确定要删除名片分组：“"),
            QStringLiteral("” 及其中全部名片吗？"),
            ListCaptions(c),
            c.CardGroupName,
            c.CardGroupId,
            c.Level,
            c.Order,
            c.Stat,
            QString()};
}

// Departments alone fill parentCaption. TreeNew appends it as the sixth value of a new row.
ContainerKindInfo departmentInfo() {
    const DEPARTMENT c = shell::CaptionsOf(&TParamL::DepartmentLabel);
    return {ContainerKind::Department,
            shell::kDirectoryRoot,
            QStringLiteral("部门"),
            QStringLiteral("Deps.lst"),
            QStringLiteral("Dep"),
            QStringLiteral("确定要删除部门：“"),
            QStringLiteral("” 及其子部门详情吗？"),
            ListCaptions(c),
            c.DepName,
            c.DepId,
            c.Level,
            c.Order,
            c.Stat,
            c.ParentDepId};
}

ContainerKindInfo categoryInfo() {
    const RESGROUP c = shell::CaptionsOf(&TParamL::ResGroupLabel);
    return {ContainerKind::Category,
            shell::kResourceRoot,
            QStringLiteral("类别"),
            QStringLiteral("Ress.lst"),
            QStringLiteral("Res"),
            QStringLiteral("确定要删除本地资讯组：“"),
            QStringLiteral("” 及其中全部内容吗？"),
            ListCaptions(c),
            c.ResourceName,
            c.ResourceId,
            c.Level,
            c.Order,
            c.Stat,
            QString()};
}

}  // namespace

// Category breaks out of the switch, so every path, an out-of-range value included, returns a
// table.
ContainerKindInfo KindInfo(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::CardGroup:
            return cardGroupInfo();
        case ContainerKind::Department:
            return departmentInfo();
        case ContainerKind::Category:
            break;
    }
    return categoryInfo();
}

namespace {

// What the window and the database do for each kind, in ContainerKind's order.
struct KindOperations {
    // A plain function pointer, which works because the lambdas in the table capture nothing. The
    // pointer it returns may be null, and callers check it.
    TGroupIndex* (*allocator)(TfrmMain&);
    int (TDBApp::*remove)(const QString&);
    void (TfrmMain::*writeList)();
    void (TfrmMain::*storeOrder)();
};

const KindOperations& operationsOf(ContainerKind kind) {
    static const KindOperations operations[] = {
        {[](TfrmMain& w) -> TGroupIndex* { return w.CardGroupIndex.get(); }, &TDBApp::DeleteGroup,
         &TfrmMain::WriteGroupsList, &TfrmMain::SaveCardGroupOrder},
        {[](TfrmMain& w) -> TGroupIndex* { return w.DepIndex.get(); }, &TDBApp::DeleteDepartment,
         &TfrmMain::WriteDepartmentList, &TfrmMain::RenumberDepartments},
        {[](TfrmMain& w) -> TGroupIndex* { return w.ResGroupIndex.get(); },
         &TDBApp::DeleteResourceGroup, &TfrmMain::WriteResGroupList, &TfrmMain::RenumberResGroups},
    };
    // Indexed by the enum's integer value, so rows must stay in ContainerKind's order: CardGroup
    // 0, Department 1, Category 2. A new kind without a row reads past the array.
    return operations[static_cast<int>(kind)];
}

}  // namespace

TGroupIndex* AllocatorOf(TfrmMain& window, ContainerKind kind) {
    return operationsOf(kind).allocator(window);
}

// The delete runs through a member pointer on db. The result is passed back unchanged; deleteAll
// treats any negative result as failure.
int DeleteContainer(TDBApp& db, ContainerKind kind, const QString& id) {
    return (db.*operationsOf(kind).remove)(id);
}

void WriteContainerList(TfrmMain& window, ContainerKind kind) {
    (window.*operationsOf(kind).writeList)();
}

void StoreContainerOrder(TfrmMain& window, ContainerKind kind) {
    (window.*operationsOf(kind).storeOrder)();
}

// start is incremented before each retry. With prefix "Grp", start 5, and "Grp5" and "Grp6" taken,
// it returns "Grp7". The loop ends only once taken returns false.
QString FirstFreeName(const QString& prefix, long long start,
                      const std::function<bool(const QString&)>& taken) {
    QString name = prefix + QString::number(start);
    while (taken(name)) name = prefix + QString::number(++start);
    return name;
}

// Starts at 1 so the header line is kept. i advances only past kept lines. With idColumn 1 and id
// "y", the lines [header, "a", "7,x", "9,y"] lose "a" (too short) and "9,y", leaving [header,
// "7,x"]. Short lines after the match are not touched.
bool DropListLine(QStringList& lines, int idColumn, const QString& id) {
    for (qsizetype i = 1; i < lines.size();) {
        const QStringList fields = SplitCommaText(lines[i]);
        if (fields.size() <= idColumn) {
            lines.removeAt(i);
        } else if (TrimmedField(fields[idColumn]) == id) {
            lines.removeAt(i);
            return true;
        } else {
            ++i;
        }
    }
    return false;
}

// Only ListFileError is caught. The file then goes, so the next loadContainerList writes it afresh
// from the database; other exceptions propagate.
void SaveContainerList(const QString& path, const QStringList& lines) {
    try {
        SaveListFile(path, lines);
    } catch (const ListFileError&) {
        RemoveListFile(path);
    }
}

// Pre-order: the node comes first, then each child's subtree in child order. The recursion is as
// deep as the tree.
QList<QTreeWidgetItem*> SubtreeOf(QTreeWidgetItem* node) {
    QList<QTreeWidgetItem*> nodes{node};
    for (int i = 0; i < node->childCount(); ++i) nodes += SubtreeOf(node->child(i));
    return nodes;
}

}  // namespace editing
