/*
 * Holds id-to-name entries in a hash plus a list that keeps the order in which ids were first set,
 * and hands out the smallest unused decimal id. SetIndex and DelIndex keep the hash and the list
 * in step. allocate tries 0, 1, 2 and so on up to a limit for each kind and claims the first gap
 * with the placeholder name prefix plus id.
 */
#include "core/GroupIndex.h"

namespace {
// Card groups and categories stay below 0x7FFF. Departments stop there too
// at the latest before 65535, the id that stands for the department root.
constexpr long long kLastGroupId = 0x7FFF - 1;
constexpr long long kLastDepartmentId = 65535 - 1;
}  // namespace

void TGroupIndex::SetIndex(const QString& id, const QString& name) {
    if (name.isEmpty()) {
        DelIndex(id);
        return;
    }
    auto it = names_.find(id);
    // Renaming an existing id keeps its place in order_.
    if (it != names_.end()) {
        *it = name;
        return;
    }
    names_.insert(id, name);
    order_.append(id);
}

void TGroupIndex::DelIndex(const QString& id) {
    if (names_.remove(id)) order_.removeOne(id);
}

void TGroupIndex::Clear() {
    names_.clear();
    order_.clear();
}

QString TGroupIndex::NameOf(const QString& id) const { return names_.value(id); }

QStringList TGroupIndex::Entries() const {
    QStringList out;
    out.reserve(order_.size());
    for (const QString& id : order_) out.append(id + '=' + names_.value(id));
    return out;
}

QString TGroupIndex::allocate(const QString& prefix, long long last) {
    // Ids are compared as text, so an entry stored as "07" does not block id 7; with "0" and "2"
    // taken the answer is "1".
    for (long long i = 0; i <= last; ++i) {
        const QString id = QString::number(i);
        if (!names_.contains(id)) {
            SetIndex(id, prefix + id);
            return id;
        }
    }
    return QString();
}

QString TCardGroupIndex::GetNewIndex() { return allocate(QStringLiteral("分组"), kLastGroupId); }

QString TDepIndex::GetNewIndex() { return allocate(QStringLiteral("部门"), kLastDepartmentId); }

QString TResGroupIndex::GetNewIndex() { return allocate(QStringLiteral("类别"), kLastGroupId); }
