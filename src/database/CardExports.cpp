// The card-side list exports of the user database and their caption headers.
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ExportLines.h"
#include "database/StatusDigit.h"

namespace {

using enum FieldForm;

// The 23 card list columns in line order, without BC_Ring and with Address before PostCode, as in
// ListCaptions. Ids and the order are written bare, and the status through StatusDigit.
constexpr LayoutField kCardLayout[] = {
    {"BC_IconId", Bare},      {"BC_Name", Quoted},          {"BC_Title", Quoted},
    {"BC_Company", Quoted},   {"BC_Dep", Quoted},           {"BC_Mobile", Quoted},
    {"BC_Mobile2", Quoted},   {"BC_PhoneAreaCode", Quoted}, {"BC_Phone", Quoted},
    {"BC_Extension", Quoted}, {"BC_Extension2", Quoted},    {"BC_AnotherPhone", Quoted},
    {"BC_HomePhone", Quoted}, {"BC_Fax", Quoted},           {"BC_Email", Quoted},
    {"BC_Address", Quoted},   {"BC_PostCode", Quoted},      {"BC_Abbreviate", Quoted},
    {"BC_Note", Quoted},      {"Grp_Id", Quoted},           {"BC_Id", Bare},
    {"BC_Order", Bare},       {"BC_Status", StatusDigit}};

// Fourteen columns, one for each DEPARTMENT field, matching kDepartmentColumns.
constexpr LayoutField kDepartmentLayout[] = {
    {"Dep_Name", Quoted},    {"Dep_Leader", Quoted},     {"Dep_PhoneAreaCode", Quoted},
    {"Dep_Phone", Quoted},   {"Dep_Fax", Quoted},        {"Dep_Business", Quoted},
    {"Dep_Address", Quoted}, {"Dep_PostCode", Quoted},   {"Dep_Anotherphone", Quoted},
    {"PDep_Id", Bare},       {"Dep_Id", Bare},           {"Dep_Level", Bare},
    {"Dep_Order", Bare},     {"Dep_Status", StatusDigit}};

// Nineteen columns, without SC_IconId and SC_Ring, one for each caption of kStaffFileHeader.
constexpr LayoutField kStaffLayout[] = {{"SC_Name", Quoted},
                                        {"SC_Title", Quoted},
                                        {"SC_Mobile", Quoted},
                                        {"SC_Mobile2", Quoted},
                                        {"SC_PhoneAreaCode", Quoted},
                                        {"SC_Phone", Quoted},
                                        {"SC_Extension", Quoted},
                                        {"SC_Extension2", Quoted},
                                        {"SC_Phone2", Quoted},
                                        {"SC_HomePhone", Quoted},
                                        {"SC_Fax", Quoted},
                                        {"SC_Email", Quoted},
                                        {"SC_Business", Quoted},
                                        {"SC_Abbreviate", Quoted},
                                        {"SC_Note", Quoted},
                                        {"Dep_Id", Bare},
                                        {"SC_Id", Bare},
                                        {"SC_Order", Bare},
                                        {"SC_Stat", StatusDigit}};

constexpr LayoutField kResourceGroupLayout[] = {{"RGrp_Name", Quoted},
                                                {"RGrp_Id", Bare},
                                                {"RGrp_Level", Bare},
                                                {"RGrp_Order", Bare},
                                                {"RGrp_Status", StatusDigit}};

// Thirteen columns, the exactColumns that ExportLocalResources passes.
constexpr LayoutField kLocalResourceLayout[] = {{"LR_Name", Quoted},
                                                {"LR_Contact", Quoted},
                                                {"LR_Mobile", Quoted},
                                                {"LR_Phone", Quoted},
                                                {"LR_AnotherPhone", Quoted},
                                                {"LR_Fax", Quoted},
                                                {"LR_URL", Quoted},
                                                {"LR_Address", Quoted},
                                                {"LR_PostCode", Quoted},
                                                {"RGrp_Id", Bare},
                                                {"LR_Id", Bare},
                                                {"LR_Order", Bare},
                                                {"LR_Status", StatusDigit}};

// ExportGroups uses this layout only to find the five columns. appendGroupLine builds the line
// itself, in layout order rather than the query's SELECT order.
constexpr LayoutField kGroupLayout[] = {{"Grp_Name", Quoted},
                                        {"Grp_Id", Bare},
                                        {"Grp_Level", Bare},
                                        {"Grp_Order", Bare},
                                        {"Grp_Status", StatusDigit}};

// The width required of every SELECT * result on Department, both for the top-level rows and for
// each child query.
constexpr int kDepartmentColumns = 14;
// Sub-departments are written down to this many levels below a top-level one.
constexpr int kMaxDepartmentDepth = 10;

// The captions as the settings object holds them; the defaults without one.
template <class Record>
QString headerFromSettings(Record TParamL::*captions) {
    // ParamL may be null, and then the compiled-in captions of the record type are joined instead,
    // for example the five default CARDGROUP captions.
    return CaptionHeader(ParamL ? ParamL->*captions : DefaultCaptions<Record>());
}

// An export of a result in one layout; exactColumns 0 accepts any table
// holding the layout's columns. Answers the rows the query reported.
int exportInLayout(DbResult table, QStringList& list, std::span<const LayoutField> layout,
                   const QString& header, int exactColumns, bool withProgress) {
    // An empty positions vector marks a table without every column of the layout.
    const std::vector<int> positions = FindLayoutColumns(table, layout);
    // A nonzero exactColumns also rejects wider tables: with 5, a six-column result that holds all
    // five layout columns still does not fit.
    const bool fits = !positions.empty() && (exactColumns == 0 || table.cols() == exactColumns);
    // The row count comes back from AppendResultLines whether or not the table fits, which is why
    // exportAllColumns replaces it with 0 for a table that does not fit.
    return AppendResultLines(std::move(table), list, fits, header, withProgress,
                             [&](QString& line, const DbResult& t, int row) {
                                 AppendLayoutLine(line, t, row, layout, positions);
                             });
}

// Card and staff results come from callers' queries of all columns; a table
// without every column of the layout gives no lines and counts as no rows,
// so that no file without a header is written.
int exportAllColumns(DbResult table, QStringList& list, std::span<const LayoutField> layout,
                     const QString& header) {
    // The check runs here because table is moved into exportInLayout on the next line and cannot
    // be read afterwards.
    const bool fits = !FindLayoutColumns(table, layout).empty();
    const int rows = exportInLayout(std::move(table), list, layout, header, 0, true);
    return fits ? rows : 0;
}

// " \" name \", id, level, order, status": the padded card-group line.
void appendGroupLine(QString& line, const DbResult& table, int row,
                     const std::vector<int>& positions) {
    // With name Sales the line starts ' " Sales "': a blank, then the name quoted with a blank
    // inside each end.
    line.append(u' ');
    AppendQuotedField(line, u' ' + CellText(table, row, positions[0]) + u' ');
    // positions[1..3] are Grp_Id, Grp_Level and Grp_Order in kGroupLayout's order, not the
    // SELECT's.
    for (int i = 1; i <= 3; ++i) {
        line.append(u", ");
        AppendBareField(line, CellText(table, row, positions[i]));
    }
    // The status goes to StatusToHex as the raw cell rather than through CellText.
    line.append(u", ").append(StatusToHex(table.cell(row, positions[4])));
}

}  // namespace

int TDBApp::ExportGroups(QStringList& list) {
    // Each row is keyed by the nearest top-level group (Grp_Level <= 0) at or below its own id:
    // first that group's Grp_Order, then that group's id, then the row's id. With top groups 1
    // (order 2) and 4 (order 1) and nested groups 2, 3 and 5, the result is 4, 5, 1, 2, 3.
    DbResult table = Query(
        " SELECT Grp_Id, Grp_Level, Grp_Name, Grp_Order, Grp_Status FROM GRPCARD AS g "
        // Top groups by the order the user gave them, then id; a nested
        // group stays behind the top group that precedes it in id order,
        // as that is what makes it nested.
        "ORDER BY (SELECT h.Grp_Order FROM GRPCARD AS h WHERE h.Grp_Level <= 0 "
        "AND h.Grp_Id <= g.Grp_Id ORDER BY h.Grp_Id DESC LIMIT 1), "
        "(SELECT MAX(h.Grp_Id) FROM GRPCARD AS h WHERE h.Grp_Level <= 0 "
        "AND h.Grp_Id <= g.Grp_Id), g.Grp_Id");
    // A null table means no result: no header, and the answer 0.
    if (table.isNull()) return 0;
    // The header comes whenever a table came back, rows or not.
    list.append(headerFromSettings(&TParamL::CardGroupLabel));
    const std::vector<int> positions = FindLayoutColumns(table, kGroupLayout);
    const int rows = table.rows();
    // A table of another width, or one without the layout columns, still leaves its header in the
    // list and reports its rows, but adds no lines.
    if (table.cols() == 5 && !positions.empty()) {
        for (int r = 1; r <= rows; ++r) {
            QString line;
            appendGroupLine(line, table, r, positions);
            list.append(line);
        }
    }
    // The number of rows in the query result, whether or not lines were written.
    return rows;
}

int TDBApp::ExportCards(QStringList& list, const QString& sql) {
    return exportAllColumns(Query(sql), list, kCardLayout,
                            headerFromSettings(&TParamL::BusinessCardLabel));
}

int TDBApp::ExportGroupCards(ListFileWriter& file, int groupId) {
    // groupId is an int, so %2 puts only digits into the SQL, and %1 gets the 23 layout columns in
    // line order.
    const QString sql =
        QStringLiteral("SELECT %1 FROM BusinessCard WHERE Grp_Id = %2 ORDER BY BC_Order")
            .arg(LayoutColumnList(kCardLayout))
            .arg(groupId);
    // Writes to the file as rows arrive instead of collecting a QStringList. Each row must have
    // the 23 cells of kCardLayout, in the order that the SELECT names them.
    return StreamQueryLines(
        *this, sql, int(std::size(kCardLayout)), headerFromSettings(&TParamL::BusinessCardLabel),
        file, [](QByteArray& line, RowCells cells) { AppendLayoutLine(line, cells, kCardLayout); });
}

int TDBApp::ExportStaff(QStringList& list, const QString& sql) {
    // Staff files always get the fixed header, never captions from settings.
    return exportAllColumns(Query(sql), list, kStaffLayout, QString::fromUtf16(kStaffFileHeader));
}

void TDBApp::FormatDepartmentLine(QString& line, const DbResult& table, int row) {
    // Column positions are looked up for each call, so one formatter serves the top-level table
    // and every child query. A table missing a layout column leaves line empty.
    const std::vector<int> positions = FindLayoutColumns(table, kDepartmentLayout);
    if (!positions.empty()) AppendLayoutLine(line, table, row, kDepartmentLayout, positions);
}

int TDBApp::ExportDepartments(QStringList& list, const QString& sql) {
    DbResult table = Query(sql);
    if (table.isNull()) return 0;
    const int rows = table.rows();
    // Unlike ExportGroups, this writes no header when there are no rows or the shape is wrong, yet
    // the row count is still returned.
    if (rows > 0 && table.cols() == kDepartmentColumns &&
        !FindLayoutColumns(table, kDepartmentLayout).empty()) {
        list.append(headerFromSettings(&TParamL::DepartmentLabel));
        for (int r = 1; r <= rows; ++r) {
            QString line;
            FormatDepartmentLine(line, table, r);
            list.append(line);
            // Each top-level row is followed directly by its descendants, depth-first, before the
            // next top-level row.
            ExportSubDepartments(list, table, r, 0);
        }
    }
    // Counts only the top-level rows, not the sub-departments written under them.
    return rows;
}

void TDBApp::ExportSubDepartments(QStringList& list, const DbResult& table, int row, int depth) {
    // Direct children run at depth 1, so departments more than 10 levels below a top-level one are
    // not written. The same limit ends the descent if PDep_Id values form a cycle.
    if (++depth > kMaxDepartmentDepth) return;
    int id = 0;
    const int idColumn = FindColumn(table, "Dep_Id");
    // A missing Dep_Id column or an id that does not parse ends the descent for this row only.
    if (idColumn < 0 || !ParseId(CellText(table, row, idColumn), id)) return;
    // Level 0 rows are top-level departments, never anyone's sub-department.
    const DbResult children =
        Query("SELECT * FROM Department WHERE PDep_Id=" + QString::number(id) +
              " AND Dep_Level!=0 ORDER BY Dep_Order");
    // Ends the recursion at a department without children, and skips a child result whose width is
    // not 14.
    if (children.rows() < 1 || children.cols() != kDepartmentColumns) return;
    for (int c = 1; c <= children.rows(); ++c) {
        QString line;
        FormatDepartmentLine(line, children, c);
        list.append(line);
        // Recurses on the child table with its own row, carrying the depth already reached.
        ExportSubDepartments(list, children, c, depth);
    }
}

int TDBApp::ExportResourceGroups(QStringList& list) {
    // Without an open database or the GetRecordsByVal entry, the answer is 0 and the list is left
    // untouched.
    if (!IsOpen() || !GetRecordsByVal) return 0;
    int rows = 0;
    int cols = 0;
    char** cells = GetRecordsByVal(hDB, "GrpResource", "RGrp_Order", nullptr, &rows, &cols);
    // The raw cell array passes into DbResult with FreeResult as its release. The export demands
    // exactly five columns and shows no progress.
    return exportInLayout(DbResult(cells, rows, cols, FreeResult), list, kResourceGroupLayout,
                          headerFromSettings(&TParamL::ResGroupLabel), 5, false);
}

int TDBApp::ExportLocalResources(QStringList& list, const QString& resourceId) {
    int id = 0;
    // The id is parsed to an int before it goes into the SQL, so a non-numeric resourceId exports
    // nothing and answers 0.
    if (!ParseId(resourceId, id)) return 0;
    return exportInLayout(Query("SELECT * FROM LocalResource WHERE RGrp_Id=" + QString::number(id) +
                                " ORDER BY LR_Order"),
                          list, kLocalResourceLayout, headerFromSettings(&TParamL::ResRecordLabel),
                          13, true);
}
