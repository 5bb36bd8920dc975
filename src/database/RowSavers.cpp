#include "database/RowSavers.h"

#include <QRegularExpression>
#include <vector>

#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
#include "database/Pinyin.h"
#include "database/StatusDigit.h"

namespace {

// What a saver does to the fields beyond storing them; a null member skips the step.
template <class R>
struct RowRules {
    R TParamL::*captions;
    QString R::*owner = nullptr;
    QString R::*areaCode = nullptr;
    QString R::*icon = nullptr;
    QString R::*initials = nullptr;
    QString R::*name = nullptr;  // what the initials are made from
};

// The position in the field list of every captioned field of the record.
template <class R>
class FieldPositions {
public:
    // False when a caption is missing from the header or lies past the fields.
    bool locate(const QString& header, const R& captions, qsizetype fieldCount) {
        const QStringList headerFields = SplitCommaText(header);
        for (const auto& f : RecordLayout<R>::fields) {
            if (!f.key) continue;
            const int pos = IndexOfLabel(headerFields, captions.*f.field);
            if (pos < 0 || pos >= fieldCount) return false;
            positions_.push_back({f.field, pos});
        }
        return true;
    }
    int of(QString R::*member) const {
        for (const auto& [m, pos] : positions_)
            if (m == member) return pos;
        return -1;
    }
    const auto& all() const { return positions_; }

private:
    std::vector<std::pair<QString R::*, int>> positions_;
};

void prefixAreaCode(QString& field) {
    const QString code = TrimmedField(field);
    if (!code.isEmpty() && code[0] != u'0') field = u'0' + code;
}

// The icon menu offers icons 0 to 15; anything else shows the first one.
void fixIcon(QString& field) {
    static const QRegularExpression iconNumber(QStringLiteral("^(?:[0-9]|1[0-5])$"));
    if (!iconNumber.match(TrimmedField(field)).hasMatch()) field = QStringLiteral("0");
}

// A row written to the database no longer counts as changed.
void markWritten(QString& field) {
    if (field.isEmpty()) return;
    const QChar digit = field[0];
    if (StatusIsChanged(digit)) field = QString(StatusChangedToSent(digit));
}

template <class R>
std::optional<R> prepareRow(const QString& header, QStringList& fields, const QString& ownerId,
                            const RowRules<R>& rules) {
    if (!ParamL) return std::nullopt;
    FieldPositions<R> at;
    if (!at.locate(header, (*ParamL).*rules.captions, fields.size())) return std::nullopt;
    if (rules.owner) {
        QString& owner = fields[at.of(rules.owner)];
        if (owner != ownerId) owner = ownerId;
    }
    if (rules.areaCode) prefixAreaCode(fields[at.of(rules.areaCode)]);
    if (rules.icon) fixIcon(fields[at.of(rules.icon)]);
    if (rules.initials)
        fields[at.of(rules.initials)] =
            PinyinInitialsOfName(TrimmedField(fields[at.of(rules.name)]));
    markWritten(fields[at.of(&R::Stat)]);

    R record;
    for (const auto& [member, pos] : at.all()) record.*member = TrimmedField(fields[pos]);
    if (record.Order.isEmpty()) record.Order = QStringLiteral("0");
    return record;
}

}  // namespace

std::optional<CARDGROUP> PrepareGroupRow(const QString& header, QStringList& fields) {
    return prepareRow<CARDGROUP>(header, fields, {}, {&TParamL::CardGroupLabel});
}

std::optional<BUSINESSCARD> PrepareCardRow(const QString& header, QStringList& fields,
                                           const QString& groupId) {
    using C = BUSINESSCARD;
    return prepareRow<C>(header, fields, groupId,
                         {&TParamL::BusinessCardLabel, &C::CardGroupId, &C::PhoneAreaCode,
                          &C::IconId, &C::PinYin, &C::Name});
}

std::optional<DEPARTMENT> PrepareDepartmentRow(const QString& header, QStringList& fields,
                                               const QString& parentDepId) {
    using D = DEPARTMENT;
    return prepareRow<D>(header, fields, parentDepId,
                         {&TParamL::DepartmentLabel, &D::ParentDepId, &D::PhoneAreaCode});
}

std::optional<STAFF> PrepareStaffRow(const QString& header, QStringList& fields,
                                     const QString& depId) {
    using S = STAFF;
    return prepareRow<S>(
        header, fields, depId,
        {&TParamL::StaffCardLabel, &S::DepId, &S::Areacode, nullptr, &S::PinYin, &S::Name});
}

std::optional<RESGROUP> PrepareResourceGroupRow(const QString& header, QStringList& fields) {
    return prepareRow<RESGROUP>(header, fields, {}, {&TParamL::ResGroupLabel});
}

std::optional<RESMEMBER> PrepareLocalResourceRow(const QString& header, QStringList& fields,
                                                 const QString& categoryId) {
    using M = RESMEMBER;
    return prepareRow<M>(header, fields, categoryId, {&TParamL::ResRecordLabel, &M::ResourceId});
}
