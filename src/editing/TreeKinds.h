#pragma once
// The three kinds of container below the card view's roots: card groups,
// departments and local-information categories. The tree commands treat
// them alike; what differs lives in one table per kind.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTreeWidgetItem;
class TDBApp;
class TGroupIndex;
class TfrmMain;

namespace editing {

// The order is that of the kinds' tables.
enum class ContainerKind { CardGroup, Department, Category };

struct ContainerKindInfo {
    ContainerKind kind;
    QString root;
    // New containers are named this prefix and a number.
    QString namePrefix;
    // The list of all containers of the kind, and the prefix of each
    // container's member file, in the cache folder.
    QString listFile;
    QString memberPrefix;
    // The removal's question, around the container's name.
    QString confirmHead;
    QString confirmTail;
    // The kind's captions in list order, and the ones the commands look up.
    QStringList captions;
    QString nameCaption, idCaption, levelCaption, orderCaption, statusCaption;
    // Departments only: the parent's id.
    QString parentCaption;
};

// The kind of the containers below a root, by the root's text; none for the
// record view's roots.
std::optional<ContainerKind> KindOfRoot(const QString& rootText);
// The table of a kind, with the captions of the settings.
ContainerKindInfo KindInfo(ContainerKind kind);

TGroupIndex* AllocatorOf(TfrmMain& window, ContainerKind kind);
// Deletes the container with its members; 0 or -1.
int DeleteContainer(TDBApp& db, ContainerKind kind, const QString& id);
// Writes the kind's list file from the database.
void WriteContainerList(TfrmMain& window, ContainerKind kind);
// Stores the containers' order as the tree now shows it.
void StoreContainerOrder(TfrmMain& window, ContainerKind kind);

// The first of prefix + start, prefix + (start + 1), ... that is not taken.
QString FirstFreeName(const QString& prefix, long long start,
                      const std::function<bool(const QString&)>& taken);

// Drops from the lines of a list file (the header first) the first line
// whose item at idColumn, trimmed, is the id, together with every line
// before it that has no item there; true when the id's line was found.
bool DropListLine(QStringList& lines, int idColumn, const QString& id);

// Writes a list of containers; one that cannot be written goes, so that the
// next look at it exports it afresh from the database.
void SaveContainerList(const QString& path, const QStringList& lines);

// The node and every node below it, in tree order.
QList<QTreeWidgetItem*> SubtreeOf(QTreeWidgetItem* node);

}  // namespace editing
