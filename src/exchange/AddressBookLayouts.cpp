/*
 * Rewrites, in place, the header row and the address of an address-book grid saved by one of two
 * mail clients, so that its columns carry the target record's captions. Each layout table pairs a
 * caption member of the client's label set with the matching field of the card, staff and
 * local-information records, or with a position in the company address. convert first finds the
 * column each client caption heads. It then merges the address part columns into one address
 * column, and only after that rewrites the claimed headers with the import kind's captions.
 */
#include "exchange/AddressBookLayouts.h"

#include <array>
#include <vector>

#include "core/ParamL.h"
#include "core/RecordTypes.h"
#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace {

// These are the import kinds as callers pass them. A kind matching none of the three leaves every
// header as it was, but the address is still merged.
constexpr int kCards = 2;
constexpr int kStaff = 4;
constexpr int kLocalResources = 6;

// What one address-book column becomes: the field of each target record
// whose caption it takes (null: its header stays), or a part (1 to 4) of the
// company address.
template <class L>
struct LayoutTarget {
    // The caption member of the client's label set that heads this column in the file. It must
    // also be among RecordLayout<L>::fields, or the column is never claimed.
    QString L::*field;
    QString BUSINESSCARD::*card = nullptr;
    QString STAFF::*staff = nullptr;
    QString RESMEMBER::*local = nullptr;
    // Position in the merged address, 1 first; 0 marks a column that is not an address part. For
    // Outlook, the CompanyContry, CompanyProvince, CompanyTown and CompanyStreet cells are joined
    // in that order, with no separator.
    int addressPart = 0;
};

using B = BUSINESSCARD;
using S = STAFF;
using M = RESMEMBER;

// The postcode keeps a column of its own and is not merged. Web has a caption only for local
// information, and there Company maps to Title.
const LayoutTarget<ABOUTLOOK> kOutlook[] = {
    {&ABOUTLOOK::Name, &B::Name, &S::Name, &M::Contact},
    {&ABOUTLOOK::Email, &B::Email, &S::Email},
    {&ABOUTLOOK::HomePhone, &B::HomePhone, &S::HomePhone},
    {&ABOUTLOOK::Mobile, &B::Mobile1, &S::Mobile1, &M::Mobile},
    {&ABOUTLOOK::CompanyStreet, nullptr, nullptr, nullptr, 4},
    {&ABOUTLOOK::CompanyTown, nullptr, nullptr, nullptr, 3},
    {&ABOUTLOOK::CompanyPostCode, &B::PostCode, nullptr, &M::PostCode},
    {&ABOUTLOOK::CompanyProvince, nullptr, nullptr, nullptr, 2},
    {&ABOUTLOOK::CompanyContry, nullptr, nullptr, nullptr, 1},
    {&ABOUTLOOK::Web, nullptr, nullptr, &M::URL},
    {&ABOUTLOOK::Phone, &B::Phone, &S::Phone1, &M::Phone},
    {&ABOUTLOOK::Fax, &B::Fax, nullptr, &M::Fax},
    {&ABOUTLOOK::Company, &B::Company, nullptr, &M::Title},
    {&ABOUTLOOK::Title, &B::Title, &S::Title},
};

// The order of entries matters nowhere: parts are placed by addressPart, and each column is
// claimed by at most one field.
const LayoutTarget<ABFOXMAIL> kFoxmail[] = {
    {&ABFOXMAIL::Name, &B::Name, &S::Name, &M::Contact},
    {&ABFOXMAIL::Email, &B::Email, &S::Email},
    {&ABFOXMAIL::Mobile, &B::Mobile1, &S::Mobile1, &M::Mobile},
    {&ABFOXMAIL::HomePhone, &B::HomePhone, &S::HomePhone},
    {&ABFOXMAIL::Company, &B::Company, nullptr, &M::Title},
    {&ABFOXMAIL::CompanyContry, nullptr, nullptr, nullptr, 1},
    {&ABFOXMAIL::CompanyProvince, nullptr, nullptr, nullptr, 2},
    {&ABFOXMAIL::CompanyTown, nullptr, nullptr, nullptr, 3},
    {&ABFOXMAIL::CompanyPostCode, &B::PostCode, nullptr, &M::PostCode},
    {&ABFOXMAIL::CompanyStreet, nullptr, nullptr, nullptr, 4},
    {&ABFOXMAIL::Web, nullptr, nullptr, &M::URL},
    {&ABFOXMAIL::Title, &B::Title, &S::Title},
    {&ABFOXMAIL::Phone, &B::Phone, &S::Phone1, &M::Phone},
    {&ABFOXMAIL::Phone2, &B::AnotherPhone, nullptr, &M::AnotherPhone},
    {&ABFOXMAIL::Fax, &B::Fax, nullptr, &M::Fax},
};

// The column each layout field claims (-1: none). Fields are tried in their
// order for each column; of several columns with one caption the last wins.
template <class L>
std::vector<int> claimColumns(const platform::StringGrid& buffer, const L& captions) {
    const auto& fields = RecordLayout<L>::fields;
    std::vector<int> claimed(std::size(fields), -1);
    for (int c = 0; c < buffer.colCount(); ++c) {
        const QString header = TrimmedField(buffer.cell(c, 0));
        for (size_t i = 0; i < std::size(fields); ++i) {
            const QString& caption = captions.*fields[i].field;
            // An empty caption claims nothing, so blank headers stay unclaimed. The break gives a
            // column to the first field with that caption, so a later field sharing the caption
            // gets no column.
            if (!caption.isEmpty() && header == caption) {
                claimed[i] = c;
                break;
            }
        }
    }
    return claimed;
}

template <class L>
int claimedColumn(const std::vector<int>& claimed, QString L::*field) {
    const auto& fields = RecordLayout<L>::fields;
    // Linear search for the field's position in the layout; -1 when the field is not listed there.
    for (size_t i = 0; i < std::size(fields); ++i)
        if (fields[i].field == field) return claimed[i];
    return -1;
}

// Merges the recognised company address parts into the address column: the
// last column when it already is one, else a new one. Answers that column,
// or -1 when no part was recognised.
int mergeAddress(platform::StringGrid& buffer, const TParamL& params,
                 const std::array<int, 4>& parts) {
    bool anyPart = false;
    for (int col : parts) anyPart |= col >= 0;
    if (!anyPart) return -1;
    // The merged text goes into the last column only when its header is the card or the
    // local-information address caption, whatever the import kind. Otherwise a column is appended
    // at the end, which leaves every claimed index valid.
    int addressCol = buffer.colCount() - 1;
    const QString lastHeader = TrimmedField(buffer.cell(addressCol, 0));
    const bool existed = addressCol >= 0 && (lastHeader == params.BusinessCardLabel.Address ||
                                             lastHeader == params.ResRecordLabel.Address);
    if (!existed) {
        addressCol = buffer.colCount();
        buffer.setColCount(addressCol + 1);
    }
    for (int r = 1; r < buffer.rowCount(); ++r) {
        QString merged;
        for (int col : parts)
            if (col >= 0) merged += TrimmedField(buffer.cell(col, r));
        // A row's own longer address is kept; the rows after it are merged as usual.
        if (existed && TrimmedField(buffer.cell(addressCol, r)).size() > merged.size()) continue;
        // In a new column, or where the existing cell is not longer, the row gets the
        // concatenation. The part columns themselves stay in the grid under their client headers.
        buffer.setCell(addressCol, r, merged);
    }
    return addressCol;
}

template <class L, size_t N>
void convert(platform::StringGrid& buffer, const TParamL& params, int kind, const L& captions,
             const LayoutTarget<L> (&targets)[N]) {
    // An empty grid has no header row to read, and mergeAddress would otherwise read column -1.
    if (buffer.colCount() == 0) return;
    const std::vector<int> claimed = claimColumns(buffer, captions);
    std::array<int, 4> parts{-1, -1, -1, -1};
    for (const auto& t : targets)
        if (t.addressPart)
            parts[static_cast<size_t>(t.addressPart - 1)] = claimedColumn(claimed, t.field);
    // Merging runs before the headers are rewritten, so it sees the file's own last header when
    // deciding whether that column already is the address.
    const int addressCol = mergeAddress(buffer, params, parts);

    for (const auto& t : targets) {
        const int col = claimedColumn(claimed, t.field);
        if (col < 0) continue;
        // Only the current kind's pointer counts; a null one leaves the client's caption in place.
        const QString* caption = nullptr;
        if (kind == kCards && t.card) caption = &(params.BusinessCardLabel.*t.card);
        if (kind == kStaff && t.staff) caption = &(params.StaffCardLabel.*t.staff);
        if (kind == kLocalResources && t.local) caption = &(params.ResRecordLabel.*t.local);
        if (caption) buffer.setCell(col, 0, *caption);
    }
    // Staff records get no address caption, so for staff the merged column keeps whatever header
    // it had.
    if (addressCol < 0) return;
    if (kind == kCards) buffer.setCell(addressCol, 0, params.BusinessCardLabel.Address);
    if (kind == kLocalResources) buffer.setCell(addressCol, 0, params.ResRecordLabel.Address);
}

}  // namespace

void ConvertAddressBook(platform::StringGrid& buffer, const TParamL& params, int kind,
                        AddressBookLayout layout) {
    if (layout == AddressBookLayout::Outlook)
        convert(buffer, params, kind, params.OutlookLabel, kOutlook);
    else
        convert(buffer, params, kind, params.FoxmailLabel, kFoxmail);
}
