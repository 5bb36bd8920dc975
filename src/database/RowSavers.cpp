/*
 * Builds records of six types from rows of comma text, tidying the row's fields on the way.
 * RowLayout uses the captions the settings hold for a type to find where each keyed field sits in
 * a caption header. It reuses the last header's positions per type and per thread. prepareRow
 * rejects a row that is too short. Otherwise it rewrites the owner, area code, icon, initials and
 * status fields in place, as a RowRules names them, and copies every located field, trimmed, into
 * a new record. The Prepare functions only choose the rules; the Save templates in the header pass
 * their result on to StoreRow.
 */
#include "database/RowSavers.h"

#include <type_traits>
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
    // Field overwritten with the owner id the saver is given (group, parent department or category
    // id); when null, that id is ignored.
    QString R::*owner = nullptr;
    QString R::*areaCode = nullptr;
    QString R::*icon = nullptr;
    QString R::*initials = nullptr;
    // Read only when initials is set.
    QString R::*name = nullptr;  // what the initials are made from
};

// A code that does not start with 0 gets one in front, so "755" becomes "0755". An empty code, or
// one already starting with 0, leaves the field exactly as it was, blanks included.
void prefixAreaCode(QString& field) {
    const QString code = TrimmedField(field);
    if (!code.isEmpty() && code[0] != u'0') field = u'0' + code;
}

// The icon menu offers icons 0 to 15; anything else shows the first one.
bool isIconNumber(QStringView text) {
    // True for a character from '0' up to and including last.
    auto digit = [](QChar c, char last) { return c >= u'0' && c <= QChar(last); };
    // One digit 0 to 9, or '1' followed by 0 to 5: "7" and "15" pass; "16", "07" and "" fail.
    if (text.size() == 1) return digit(text[0], '9');
    return text.size() == 2 && text[0] == u'1' && digit(text[1], '5');
}

void fixIcon(QString& field) {
    // Only the trimmed view is checked, so a valid number keeps its blanks here; prepareRow trims
    // it when copying into the record.
    if (!isIconNumber(TrimmedView(field))) field = QStringLiteral("0");
}

// A row written to the database no longer counts as changed.
void markWritten(QString& field) {
    // An empty field has no digit and stays empty.
    if (field.isEmpty()) return;
    const QChar digit = field[0];
    // The changed bit becomes the written bit, so '2' turns into '4' and 'A' into 'C'. Only then
    // is the field cut to that one character; a digit without the changed bit leaves the field
    // whole.
    if (StatusIsChanged(digit)) field = QString(StatusChangedToSent(digit));
}

// Tidies the caller's fields before building the record, so the record and the list the caller
// keeps both carry the tidied values.
template <class R>
std::optional<R> prepareRow(const RowLayout<R>& at, QStringList& fields, const QString& ownerId,
                            const RowRules<R>& rules) {
    // Returns before any field is touched, so a rejected row leaves the caller's list as it came.
    if (!at.isValid() || fields.size() < at.span()) return std::nullopt;
    if (rules.owner) {
        QString& owner = fields[at.of(rules.owner)];
        // The row moves under the given owner whatever it named before; an empty owner id empties
        // the field.
        if (owner != ownerId) owner = ownerId;
    }
    if (rules.areaCode) prefixAreaCode(fields[at.of(rules.areaCode)]);
    if (rules.icon) fixIcon(fields[at.of(rules.icon)]);
    // The initials are rebuilt from the name on every save, so a stale value in the row is
    // replaced.
    if (rules.initials)
        fields[at.of(rules.initials)] =
            PinyinInitialsOfName(TrimmedField(fields[at.of(rules.name)]));
    // The status is settled before the copy, so the stored record carries the written bit, not the
    // changed one.
    markWritten(fields[at.of(&R::Stat)]);

    R record;
    // Only located members are filled; any other member of R keeps its default.
    for (const auto& [member, pos] : at.all()) record.*member = TrimmedField(fields[pos]);
    // A row with no order is stored as order "0".
    if (record.Order.isEmpty()) record.Order = QStringLiteral("0");
    return record;
}

// Where the settings keep the captions of each record type.
template <class R>
R TParamL::*captionsOf() {
    // Chosen at compile time: each record type reads the settings member holding its captions,
    // e.g. STAFF reads StaffCardLabel.
    if constexpr (std::is_same_v<R, CARDGROUP>) return &TParamL::CardGroupLabel;
    if constexpr (std::is_same_v<R, BUSINESSCARD>) return &TParamL::BusinessCardLabel;
    if constexpr (std::is_same_v<R, DEPARTMENT>) return &TParamL::DepartmentLabel;
    if constexpr (std::is_same_v<R, STAFF>) return &TParamL::StaffCardLabel;
    if constexpr (std::is_same_v<R, RESGROUP>) return &TParamL::ResGroupLabel;
    if constexpr (std::is_same_v<R, RESMEMBER>) return &TParamL::ResRecordLabel;
}

// The positions found for the last header of a record type. An import or a
// restore hands every row of a table over with the same header, so the
// header is split and searched once, not once a row. The captions the
// positions were found with are kept too: the settings may change them.
template <class R>
struct LastLayout {
    // The exact header text; a header differing only in spacing is located again.
    QString header;
    // The keyed captions in RecordLayout order, as they were when the layout was found.
    std::vector<QString> captions;
    // Empty until the first remember.
    std::optional<RowLayout<R>> layout;

    bool matches(const QString& wanted, const R& current) const {
        // A hit needs the same header text and every keyed caption unchanged. Index i walks the
        // captions in the order remember stored them. A caption renamed in the settings therefore
        // forces a new search.
        if (!layout || header != wanted) return false;
        std::size_t i = 0;
        for (const auto& f : RecordLayout<R>::fields)
            if (f.key && captions[i++] != current.*f.field) return false;
        return true;
    }

    // Only one header per type is kept, so rows alternating between two headers locate each time.
    void remember(const QString& wanted, const R& current, const RowLayout<R>& found) {
        header = wanted;
        captions.clear();
        for (const auto& f : RecordLayout<R>::fields)
            if (f.key) captions.push_back(current.*f.field);
        layout = found;
    }
};

}  // namespace

template <class R>
RowLayout<R>::RowLayout(const QString& header) {
    // With no settings loaded the layout stays invalid, and every row prepared with it yields no
    // record.
    if (!ParamL) return;
    const R& captions = (*ParamL).*captionsOf<R>();
    // One cache per thread, so threads never share or overwrite each other's entry.
    thread_local LastLayout<R> last;
    if (last.matches(header, captions)) {
        *this = *last.layout;
        return;
    }
    locate(header, captions);
    // An invalid layout is remembered too, so every row of a header lacking a caption fails
    // without another search.
    last.remember(header, captions, *this);
}

template <class R>
void RowLayout<R>::locate(const QString& header, const R& captions) {
    const QStringList headerFields = SplitCommaText(header);
    for (const auto& f : RecordLayout<R>::fields) {
        if (!f.key) continue;
        const int pos = IndexOfLabel(headerFields, captions.*f.field);
        if (pos < 0) return;
        positions_.push_back({f.field, pos});
        span_ = std::max<qsizetype>(span_, pos + 1);
    }
    valid_ = true;
}

template <class R>
int RowLayout<R>::of(QString R::*member) const {
    for (const auto& [m, pos] : positions_)
        if (m == member) return pos;
    return -1;
}

// The members are defined only in this file, so these six types are the only layouts callers can
// use.
template class RowLayout<CARDGROUP>;
template class RowLayout<BUSINESSCARD>;
template class RowLayout<DEPARTMENT>;
template class RowLayout<STAFF>;
template class RowLayout<RESGROUP>;
template class RowLayout<RESMEMBER>;

std::optional<CARDGROUP> PrepareGroupRow(const QString& header, QStringList& fields) {
    // Card groups get no rules, so the empty owner id goes unused.
    return prepareRow<CARDGROUP>(RowLayout<CARDGROUP>(header), fields, {}, {});
}

std::optional<BUSINESSCARD> PrepareCardRow(const RowLayout<BUSINESSCARD>& layout,
                                           QStringList& fields, const QString& groupId) {
    using C = BUSINESSCARD;
    // Cards: group id as owner, area code prefixed, icon checked, and PinYin made from Name.
    return prepareRow<C>(layout, fields, groupId,
                         {&C::CardGroupId, &C::PhoneAreaCode, &C::IconId, &C::PinYin, &C::Name});
}

std::optional<BUSINESSCARD> PrepareCardRow(const QString& header, QStringList& fields,
                                           const QString& groupId) {
    // A layout is built for each call; the per-thread cache keeps a repeated header cheap.
    return PrepareCardRow(RowLayout<BUSINESSCARD>(header), fields, groupId);
}

std::optional<DEPARTMENT> PrepareDepartmentRow(const QString& header, QStringList& fields,
                                               const QString& parentDepId) {
    using D = DEPARTMENT;
    // Departments: parent id as owner and area code only.
    return prepareRow<D>(RowLayout<D>(header), fields, parentDepId,
                         {&D::ParentDepId, &D::PhoneAreaCode});
}

std::optional<STAFF> PrepareStaffRow(const RowLayout<STAFF>& layout, QStringList& fields,
                                     const QString& depId) {
    using S = STAFF;
    // Staff have no icon rule; the null leaves the icon field as it is.
    return prepareRow<S>(layout, fields, depId,
                         {&S::DepId, &S::Areacode, nullptr, &S::PinYin, &S::Name});
}

std::optional<STAFF> PrepareStaffRow(const QString& header, QStringList& fields,
                                     const QString& depId) {
    return PrepareStaffRow(RowLayout<STAFF>(header), fields, depId);
}

std::optional<RESGROUP> PrepareResourceGroupRow(const QString& header, QStringList& fields) {
    // Categories get no rules.
    return prepareRow<RESGROUP>(RowLayout<RESGROUP>(header), fields, {}, {});
}

std::optional<RESMEMBER> PrepareLocalResourceRow(const RowLayout<RESMEMBER>& layout,
                                                 QStringList& fields, const QString& categoryId) {
    // The one rule writes the category id into ResourceId.
    return prepareRow<RESMEMBER>(layout, fields, categoryId, {&RESMEMBER::ResourceId});
}

std::optional<RESMEMBER> PrepareLocalResourceRow(const QString& header, QStringList& fields,
                                                 const QString& categoryId) {
    return PrepareLocalResourceRow(RowLayout<RESMEMBER>(header), fields, categoryId);
}
