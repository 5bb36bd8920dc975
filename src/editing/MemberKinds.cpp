/*
 * Maps a tree root's text to a member kind, and a kind to where its fields sit in that kind's
 * caption sequence. fieldsOf lists a settings record's captions and looks up each field's position
 * there. MemberCacheFile names a container's cache file, and RootTextOf reads the text of the root
 * above a node.
 */
#include "editing/MemberKinds.h"

#include <QTreeWidgetItem>

#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"

namespace {

template <class Record>
MemberFields fieldsOf(const Record& captions, const QString& icon, const QString& name,
                      const QString& parentId) {
    MemberFields f;
    f.captions = ListCaptions(captions);
    // A null icon caption (staff, resources) skips the lookup, so the icon stays -1; a non-null
    // caption is looked up.
    f.icon = icon.isNull() ? -1 : IndexOfLabel(f.captions, icon);
    f.name = IndexOfLabel(f.captions, name);
    f.parentId = IndexOfLabel(f.captions, parentId);
    f.id = IndexOfLabel(f.captions, captions.Id);
    f.order = IndexOfLabel(f.captions, captions.Order);
    f.stat = IndexOfLabel(f.captions, captions.Stat);
    return f;
}

}  // namespace

MemberKind MemberKindOfRoot(const QString& rootText) {
    if (rootText == shell::kCardRoot) return MemberKind::Cards;
    if (rootText == shell::kDirectoryRoot) return MemberKind::Staff;
    if (rootText == shell::kResourceRoot) return MemberKind::Resources;
    return MemberKind::None;
}

MemberFields MemberFieldsOf(MemberKind kind) {
    using shell::CaptionsOf;
    switch (kind) {
        case MemberKind::Cards: {
            const BUSINESSCARD c = CaptionsOf(&TParamL::BusinessCardLabel);
            return fieldsOf(c, c.IconId, c.Name, c.CardGroupId);
        }
        case MemberKind::Staff: {
            const STAFF c = CaptionsOf(&TParamL::StaffCardLabel);
            return fieldsOf(c, QString(), c.Name, c.DepId);
        }
        case MemberKind::Resources: {
            const RESMEMBER c = CaptionsOf(&TParamL::ResRecordLabel);
            return fieldsOf(c, QString(), c.Title, c.ResourceId);
        }
        case MemberKind::None:
            break;
    }
    // Reached for None or any unlisted value: no captions, and every field stays -1.
    return {};
}

QString MemberCacheFile(MemberKind kind, const QString& containerId) {
    // Any kind other than Cards and Staff, None included, gets "Res"; Staff with id "12" gives
    // "Dep12.tmp".
    const char* prefix = kind == MemberKind::Cards   ? "Grp"
                         : kind == MemberKind::Staff ? "Dep"
                                                     : "Res";
    return QLatin1String(prefix) + containerId + QStringLiteral(".tmp");
}

QString RootTextOf(const QTreeWidgetItem* node) {
    const QTreeWidgetItem* root = shell::RootOf(node);
    // RootOf yields null only for a null node, giving an empty string.
    return root ? root->text(0) : QString();
}
