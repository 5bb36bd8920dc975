#pragma once
// The member lists of the card view (cards of a card group, staff of a
// department, entries of a local-information category) as the editing
// commands see them: which root holds them and where their fields lie. A
// field's column is the position of its caption in the kind's caption
// sequence, never a lookup in the grid's header: the staff header names its
// order column differently from its caption.
#include <QString>
#include <QStringList>

class QTreeWidgetItem;

// The values are the record clipboard's kinds.
enum class MemberKind { None = 0, Cards = 2, Staff = 4, Resources = 6 };

struct MemberFields {
    QStringList captions;  // the caption sequence of the kind
    int icon = -1;         // cards only
    int name = -1;         // the name or title
    int parentId = -1;     // group, department or category id
    int id = -1;
    int order = -1;
    int stat = -1;
};

// Cards under "名片管理", staff under "内部通讯", entries under "本地资讯".
MemberKind MemberKindOfRoot(const QString& rootText);
// The captions of the settings object; every field -1 for None.
MemberFields MemberFieldsOf(MemberKind kind);
// The cache file of one container: "Grp", "Dep" or "Res", its id, ".tmp".
QString MemberCacheFile(MemberKind kind, const QString& containerId);

// The text of the root above the node (the node's own for a root); empty for null.
QString RootTextOf(const QTreeWidgetItem* node);
