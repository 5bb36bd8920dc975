// The list layouts: each gives sgList its display header, column widths and
// hidden columns, and the editor grid sgEdit its rows.
#include <QFontMetricsF>
#include <QHeaderView>
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/CaptionHeaders.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/ColumnWidths.h"
#include "shell/SettingsCaptions.h"
#include "shell/UnitMain.h"

namespace shell {

namespace {

// The average width of a digit or Latin letter in the design font (15-pixel
// 宋体), for which the layouts' widths were set.
constexpr double kDesignCharWidth = 6.0;
// A cell's or caption's text needs this much room beside it.
constexpr double kTextMargin = 12.0;

// Mean advance of the 62 digits and Latin letters in the sample; FittedColumnWidth divides it by
// kDesignCharWidth to get the scale from the design font to the one in use.
double averageCharWidth(const QFontMetricsF& font) {
    static const QString sample =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return font.horizontalAdvance(sample) / double(sample.size());
}

}  // namespace

// The advance of the text plus kTextMargin, rounded up: a caption 50.3 pixels wide needs 63.
int TextRoom(const QString& text, const QFontMetricsF& font) {
    return int(std::ceil(font.horizontalAdvance(text) + kTextMargin));
}

// Widths below 1 pass through unchanged, so kHidden (-1) reaches setColWidth as -1. setListColumns
// filters out kKeep before calling this.
int FittedColumnWidth(int designWidth, const QString& caption, const QFontMetricsF& cells,
                      const QFontMetricsF& header) {
    if (designWidth < 1) return designWidth;
    // Example: with cells averaging 7.5 pixels per character, a design width of 64 becomes 64 ×
    // 7.5 / 6 = 80.
    const double scaled = designWidth * averageCharWidth(cells) / kDesignCharWidth;
    // The header may use another font than the cells, so the caption is measured in the header's
    // metrics. A long caption can widen a column past its scaled width.
    return std::max(int(std::ceil(scaled)), TextRoom(caption, header));
}

}  // namespace shell

namespace {

constexpr int kHidden = -1;
// A column whose width the layout leaves as it was.
constexpr int kKeep = -2;

// One list column: its caption, and its design width in design-font pixels, kHidden or kKeep.
struct Column {
    const char16_t* caption;
    int width;
    // The longest ordinary value of the column, when its design width may cut it.
    const char16_t* longest = nullptr;
};

// A row of the editor grid and the height given to it after every row has the common height. The
// layouts use -1 or 0.
struct EditorRow {
    int row;
    int height;
};

// Built by aggregate initialisation in the order columns, editorRows, hiddenEditorRows,
// editorCaption. A trailing number in the setters below is therefore editorCaption.
struct ListLayout {
    std::vector<Column> columns;
    // Card-view lists show editorRows rows; record-view lists (0) one row
    // captioned by the column at editorCaption, or by nothing when it is -1.
    int editorRows = 0;
    std::vector<EditorRow> hiddenEditorRows;
    int editorCaption = -1;
};

// Captions from the settings, when given, head the columns in place of their own.
void setListColumns(const platform::StringGridView& view, const ListLayout& layout,
                    const QStringList& captions) {
    platform::StringGrid& list = *view.grid();
    const QFontMetricsF cells(view.font());
    const QFontMetricsF header(view.horizontalHeader()->font());
    // Held until the function returns, so it covers every change made to the list here.
    const platform::StringGrid::UpdateScope scope(list);
    // The column count is set first because the loop is bounded by colCount. Row 0 holds the
    // captions, and row 1 is the empty data row; both are cleared.
    list.setColCount(int(layout.columns.size()));
    list.setRowCount(2);
    list.clearRow(0);
    list.clearRow(1);
    for (int c = 0; c < list.colCount(); ++c) {
        const Column& column = layout.columns[size_t(c)];
        list.setCell(c, 0,
                     captions.isEmpty() ? QString::fromUtf16(column.caption) : captions.value(c));
        // A kept column still gets its caption; only its width is left alone.
        if (column.width == kKeep) continue;
        // Measures the caption just written, so a caption from the settings sets the minimum
        // width.
        int width = shell::FittedColumnWidth(column.width, list.cell(c, 0), cells, header);
        // Hidden columns (width -1) are excluded, so they are not widened to fit a long value.
        if (column.longest && width > 0)
            width = std::max(width, shell::TextRoom(QString::fromUtf16(column.longest), cells));
        list.setColWidth(c, width);
    }
}

// Editor row r is captioned with list column r's header, so the editor's rows follow the column
// order. This must run after setListColumns.
void setEditorRows(const platform::StringGridView& view, const platform::StringGrid& list,
                   const ListLayout& layout) {
    platform::StringGrid& editor = *view.grid();
    const platform::StringGrid::UpdateScope scope(editor);
    // Record view: one row of height 20. Its caption is the header of column editorCaption; for
    // example, 8 in SetCallRecordingColumns gives the ninth column's caption.
    if (layout.editorRows == 0) {
        editor.setRowCount(1);
        editor.setRowHeight(0, 20);
        editor.setCell(0, 0,
                       layout.editorCaption < 0 ? QString() : list.cell(layout.editorCaption, 0));
        return;
    }
    editor.setRowCount(layout.editorRows);
    // Row 0's current height becomes the height of every row. The hidden rows' heights are applied
    // after this, so they override it.
    const int height = editor.rowHeight(0);
    for (int r = 0; r < layout.editorRows; ++r) {
        editor.setCell(0, r, list.cell(r, 0));
        editor.setRowHeight(r, height);
    }
    for (const EditorRow& hidden : layout.hiddenEditorRows)
        editor.setRowHeight(hidden.row, hidden.height);
    // The caption column has room for its longest caption.
    const QFontMetricsF font(view.font());
    // Starts from the current width, so this can widen the caption column but never narrows it.
    int captionRoom = editor.colWidth(0);
    for (int r = 0; r < layout.editorRows; ++r)
        captionRoom = std::max(captionRoom, shell::TextRoom(editor.cell(0, r), font));
    editor.setColWidth(0, captionRoom);
}

// The list goes first because setEditorRows reads the captions it has just written into the list's
// row 0.
void applyLayout(TfrmMain& window, const ListLayout& layout,
                 const QStringList& captions = QStringList()) {
    setListColumns(*window.sgList, layout, captions);
    setEditorRows(*window.sgEdit, *window.sgList->grid(), layout);
}

// An inclusive range: (1, 4, -1) gives rows 1 to 4 with height -1. A range with first greater than
// last gives no rows.
std::vector<EditorRow> hiddenRows(int first, int last, int height) {
    std::vector<EditorRow> rows;
    for (int r = first; r <= last; ++r) rows.push_back({r, height});
    return rows;
}

}  // namespace

void TfrmMain::SetCardGroupListColumns() {
    applyLayout(*this, {{{u"分组名称", 64},
                         {u"分组标识", kHidden},
                         {u"分组层次", kHidden},
                         {u"序号", kHidden},
                         {u"状态", kHidden}},
                        5,
                        hiddenRows(1, 4, -1)});
}

// Of the 23 columns, only the first 18 get editor rows. The phone and mobile columns are also
// widened to fit their longest ordinary value.
void TfrmMain::SetCardListColumns() {
    applyLayout(*this, {{{u"头像", 60},
                         {u"姓名", 64},
                         {u"职务", 120},
                         {u"单位", 180},
                         {u"部门", 80},
                         {u"手机", 80, shell::kLongestMobile},
                         {u"手机2", 80, shell::kLongestMobile},
                         {u"区号", 50},
                         {u"办公电话", 64, shell::kLongestPhone},
                         {u"电话分机", 50},
                         {u"分机2", 50},
                         {u"其他电话", 64, shell::kLongestPhone},
                         {u"宅电", 64, shell::kLongestPhone},
                         {u"传真", 64, shell::kLongestPhone},
                         {u"电子邮件", 160},
                         {u"地址", 200},
                         {u"邮政编码", 64},
                         {u"姓名拼音缩写", 50},
                         {u"备注", 50},
                         {u"分组标识", kHidden},
                         {u"标识", kHidden},
                         {u"序号", kHidden},
                         {u"状态", kHidden}},
                        18,
                        {}});
}

void TfrmMain::SetDepartmentListColumns() {
    // Rows 9 and 10 get height -1 and rows 11 to 13 get height 0; the two ranges are merged into
    // one list.
    std::vector<EditorRow> hidden = hiddenRows(9, 10, -1);
    for (const EditorRow& row : hiddenRows(11, 13, 0)) hidden.push_back(row);
    applyLayout(*this, {{{u"名称", 64},
                         {u"领导", 64},
                         {u"区号", 64},
                         {u"办公电话", 64, shell::kLongestPhone},
                         {u"传真", 64, shell::kLongestPhone},
                         {u"主要业务", 64},
                         {u"地址", 180},
                         {u"邮政编码", 64},
                         {u"其他电话", 64, shell::kLongestPhone},
                         {u"父部门ID", kHidden},
                         {u"标识", kHidden},
                         {u"部门层次", kHidden},
                         {u"序号", kHidden},
                         {u"状态", kHidden}},
                        14,
                        hidden});
}

// The last two columns have empty captions and kKeep, so their widths stay as they were. Only the
// first 15 columns get editor rows.
void TfrmMain::SetStaffListColumns() {
    applyLayout(*this, {{{u"姓名", 64},
                         {u"职务", 100},
                         {u"手机", 80, shell::kLongestMobile},
                         {u"手机2", 80, shell::kLongestMobile},
                         {u"区号", 50},
                         {u"办公电话", 64, shell::kLongestPhone},
                         {u"电话分机", 50},
                         {u"分机2", 50},
                         {u"其他电话", 64, shell::kLongestPhone},
                         {u"宅电", 64, shell::kLongestPhone},
                         {u"传真", 64, shell::kLongestPhone},
                         {u"电子邮件", 160},
                         {u"主要业务", 64},
                         {u"姓名拼音缩写", 50},
                         {u"备注", 50},
                         {u"部门标识", kHidden},
                         {u"标识", kHidden},
                         {u"序列号", kHidden},
                         {u"状态", kHidden},
                         {u"", kKeep},
                         {u"", kKeep}},
                        15,
                        {}});
}

void TfrmMain::SetLocalRecordingColumns() {
    // The trailing 1 is editorCaption, so the single editor row shows the second column's caption.
    applyLayout(*this, {{{u"序号", 50},
                         {u"标题", 80},
                         {u"录音时间", 160},
                         {u"录音时长", 64},
                         {u"录音文件名", 200},
                         {u"本地录音状态", 96}},
                        0,
                        {},
                        1});
}

void TfrmMain::SetCallRecordingColumns() {
    applyLayout(*this, {{{u"序号", 50},
                         {u"录音状态", 64},
                         {u"姓名", 80},
                         {u"电话号码", 100},
                         {u"电话时间", 160},
                         {u"录音时间", 160},
                         {u"录音时长", 64},
                         {u"录音文件名", 200},
                         {u"备注", 96}},
                        0,
                        {},
                        8});
    // Focus is given only while the list is visible.
    if (sgList->isVisible()) sgList->setFocus();
}

void TfrmMain::SetCallRecordColumns() {
    // editorCaption keeps its default of -1, so the editor row has no caption.
    applyLayout(*this, {{{u"序号", 50},
                         {u"通话状态", 64},
                         {u"姓名", 80},
                         {u"电话号码", 100},
                         {u"电话时间", 160},
                         {u"通话时长", 64},
                         {u"录音文件", 64}},
                        0,
                        {}});
}

// The local-information lists are headed by the captions of the settings;
// their shown columns are as wide as the card lists' like columns.
void TfrmMain::SetResGroupListColumns() {
    // These empty captions are always replaced by the settings' captions. If that list is empty,
    // the captions stay empty and TextRoom adds only the margin, so the scaled design width
    // decides.
    ListLayout layout{{{u"", 64}, {u"", kHidden}, {u"", kHidden}, {u"", kHidden}, {u"", kHidden}},
                      5,
                      hiddenRows(1, 4, -1)};
    applyLayout(*this, layout, ListCaptions(shell::CaptionsOf(&TParamL::ResGroupLabel)));
}

void TfrmMain::SetResourceListColumns() {
    ListLayout layout{{{u"", 64},
                       {u"", 64},
                       {u"", 80},
                       {u"", 64},
                       {u"", 64},
                       {u"", 64},
                       {u"", 160},
                       {u"", 200},
                       {u"", 64},
                       {u"", kHidden},
                       {u"", kHidden},
                       {u"", kHidden},
                       {u"", kHidden}},
                      13,
                      hiddenRows(9, 12, -1)};
    // Thirteen columns and thirteen editor rows; rows 9 to 12 get height -1, matching the hidden
    // columns 9 to 12.
    applyLayout(*this, layout, ListCaptions(shell::CaptionsOf(&TParamL::ResRecordLabel)));
}
