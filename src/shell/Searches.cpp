// The main window's searches: the card and staff search opened from the card
// view's tool bar, and the record search bar of the record view. Each builds
// its statement, has the hits written to a result file in the cache folder
// and loads that file into the list, as a normal list is loaded.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "platform/Blanks.h"
#include "platform/MessageService.h"
#include "platform/StringGridView.h"
#include "shell/ColumnWidths.h"
#include "shell/ListLines.h"
#include "shell/NamedWidget.h"
#include "shell/SearchQueries.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"
#include "shell/UnitCardSearch.h"
#include "shell/UnitMain.h"

using namespace shell;

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm");

// Fields are narrow so that the bar stays within the window; one that holds
// a known kind of value has room for the longest ordinary one.
QLineEdit* addField(QWidget* bar, QHBoxLayout* row, const char* name, const QString& label,
                    bool digitsOnly, int width, const char16_t* longest = nullptr) {
    if (!label.isEmpty()) row->addWidget(new QLabel(label, bar));
    auto* edit = NewNamed<QLineEdit>(bar, name);
    if (longest) {
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
        const QSize text(shell::TextRoom(QString::fromUtf16(longest), QFontMetricsF(edit->font())),
                         edit->fontMetrics().height());
        width = std::max(
            width,
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, edit).width());
    }
    edit->setFixedWidth(width);
    if (digitsOnly)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    row->addWidget(edit);
    return edit;
}

template <class Picker>
Picker* addPicker(QWidget* bar, QHBoxLayout* row, const char* name, const QString& format) {
    auto* picker = NewNamed<Picker>(bar, name);
    picker->setDisplayFormat(format);
    row->addWidget(picker);
    return picker;
}

QString dateTimeText(const QDateEdit* date, const QTimeEdit* time) {
    return date->date().toString(kDateFormat) + ' ' + time->time().toString(kTimeFormat);
}

// Where the status caption stands among a record type's list captions.
template <class Record>
int statusColumn(Record TParamL::*captions, const QString& statusCaption) {
    return IndexOfLabel(ListCaptions(CaptionsOf(captions)), statusCaption);
}

void reportNothingFound() {
    platform::MessageBox(QStringLiteral("查询结果不存在！ "), QStringLiteral("提醒"),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace

QWidget* TfrmMain::buildSearchControls(QWidget* bars) {
    auto* bar = NewNamed<QWidget>(bars, "PanelThjlSerc");
    // Two lines, the time range on the second: on one the bar would make the
    // window wider than a 1,280-pixel screen.
    auto* lines = new QVBoxLayout(bar);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* times = new QHBoxLayout;
    for (QHBoxLayout* line : {row, times}) {
        line->setSpacing(2);
        lines->addLayout(line);
    }
    IdEdt = addField(bar, row, "IdEdt", QStringLiteral("序号"), true, 40);
    NameEdt = addField(bar, row, "NameEdt", QStringLiteral("姓名"), false, 64);
    PhoneEdt = addField(bar, row, "PhoneEdt", QStringLiteral("电话号码"), true, 80,
                        shell::kLongestDialledDigits);
    FileNameEdt = addField(bar, row, "FileNameEdt", QStringLiteral("录音文件"), false, 64);
    NoteEdt = addField(bar, row, "NoteEdt", QStringLiteral("备注"), false, 64);
    times->addWidget(new QLabel(QStringLiteral("时间范围"), bar));
    RecStartDate = addPicker<QDateEdit>(bar, times, "RecStartDate", kDateFormat);
    RecStartTime = addPicker<QTimeEdit>(bar, times, "RecStartTime", kTimeFormat);
    RecStartDate->setDate(QDate(2012, 1, 1));
    RecStartTime->setTime(QTime(0, 0));
    times->addWidget(new QLabel(QStringLiteral("到"), bar));
    RecStopDate = addPicker<QDateEdit>(bar, times, "RecStopDate", kDateFormat);
    RecStopTime = addPicker<QTimeEdit>(bar, times, "RecStopTime", kTimeFormat);
    times->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("录音时长"), bar));
    CbCompare = NewNamed<QComboBox>(bar, "CbCompare");
    CbCompare->addItems({QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("=")});
    row->addWidget(CbCompare);
    TimeLastEdt = addField(bar, row, "TimeLastEdt", QString(), true, 32);
    TimeLastEdt->setText(QStringLiteral("1"));
    InvertedCHK = NewNamed<QCheckBox>(bar, "InvertedCHK");
    InvertedCHK->setText(QStringLiteral("反相查询"));
    row->addWidget(InvertedCHK);
    RecordSearchBtn = NewNamed<QToolButton>(bar, "RecordSearchBtn");
    RecordSearchBtn->setText(QStringLiteral("查找"));
    RecordSearchBtn->setToolTip(QStringLiteral("查找"));
    row->addWidget(RecordSearchBtn);
    row->addStretch(1);
    connect(RecordSearchBtn, &QToolButton::clicked, this, &TfrmMain::RecordSearchBtnClick);
    connect(SearchBtn, &QToolButton::clicked, this, &TfrmMain::SearchBtnClick);
    return bar;
}

// ---------------------------------------------------------------- cards and staff

void TfrmMain::SearchBtnClick() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return;
    CardSearchRoot = RootOf(node)->text(0);
    // The editor keeps showing the current row: emptied here, its empty cells
    // could be taken for the row's values while the search window is open.
    if (CardSearch) CardSearch->show();
}

void TfrmMain::SearchCards(const QString& keyword1, const QString& keyword2, const QString& range,
                           bool inverted) {
    const QString sql = CardSearchStatement(keyword1, keyword2, range, inverted);
    // The hits replace the list: edits not saved would be lost with it.
    if (sql.isEmpty() || !ConfirmSaveChanges()) return;
    const bool cards = range == kCardRoot;
    const QString path =
        CacheDir + (cards ? QStringLiteral("card.rst") : QStringLiteral("dep.rst"));
    int status = -1;
    if (cards) {
        WriteCardResult(sql);
        SetCardListColumns();
        status =
            statusColumn(&TParamL::BusinessCardLabel, CaptionsOf(&TParamL::CardGroupLabel).Stat);
    } else {
        SetStaffListColumns();
        WriteStaffResult(sql);
        status = statusColumn(&TParamL::StaffCardLabel, CaptionsOf(&TParamL::StaffCardLabel).Stat);
    }
    // Without a status column no row could be told from an empty one.
    if (status < 0) {
        RemoveListFile(path);
        return;
    }
    if (!loadSearchResult(path, status, false)) return;
    FoundMembersRoot = range;
    ShowListRow(1);
}

// ---------------------------------------------------------------- records

void TfrmMain::RecordSearchBtnClick() {
    if (playerShowing()) return;
    const auto trimmed = [](const QLineEdit* edit) { return platform::trimBlanks(edit->text()); };
    SearchRecords(trimmed(IdEdt), trimmed(PhoneEdt), trimmed(NameEdt), trimmed(FileNameEdt),
                  trimmed(NoteEdt), trimmed(TimeLastEdt), CbCompare->currentText(),
                  dateTimeText(RecStartDate, RecStartTime), dateTimeText(RecStopDate, RecStopTime),
                  InvertedCHK->isChecked());
}

void TfrmMain::SearchRecords(const QString& id, const QString& phone, const QString& name,
                             const QString& fileName, const QString& note, const QString& duration,
                             const QString& comparison, const QString& start, const QString& stop,
                             bool inverted) {
    if (!ConfirmSaveChanges()) return;
    const QTreeWidgetItem* node = tvShape->currentItem();
    const QString root = node ? RootOf(node)->text(0) : QString();
    const QString category = node && node->parent() ? node->text(0) : QString();
    const QString sql = RecordSearchStatement(
        root, category,
        {id, phone, name, fileName, note, duration, comparison, start, stop, inverted});
    QString file;
    if (root == kCallRoot) {
        file = QStringLiteral("Thjl.rst");
        if (!sql.isEmpty()) WriteCallRecordResult(sql);
        SetCallRecordColumns();
    } else if (root == kRecordingRoot) {
        file = QStringLiteral("Record.rst");
        if (!sql.isEmpty()) WriteVoiceRecordResult(sql);
        SetCallRecordingColumns();
    } else if (root == kLocalRecordingRoot) {
        file = QStringLiteral("Local.rst");
        if (!sql.isEmpty()) WriteLocalRecordResult(sql);
        SetLocalRecordingColumns();
    }
    // A search that ran no query finds nothing, whatever an earlier one left.
    if (sql.isEmpty() && !file.isEmpty()) RemoveListFile(CacheDir + file);
    if (file.isEmpty()) {
        reportNothingFound();
        return;
    }
    if (loadSearchResult(CacheDir + file, 0, true)) ShowListRow(1);
}

bool TfrmMain::loadSearchResult(const QString& path, int keyColumn, bool recordings) {
    if (!ListFileExists(path)) {
        reportNothingFound();
        return false;
    }
    QStringList lines = LoadListFile(path);
    // Deleted before loading, so that no result outlives its search even when
    // the loading fails.
    RemoveListFile(path);
    if (lines.size() <= 1) return true;
    ListColumns columns{keyColumn};
    if (recordings) {
        const int file = IndexOfLabel(lines[0], QStringLiteral("录音文件名"));
        if (file > 0) columns.fileName = file;
    }
    FillListGrid(*sgList->grid(), std::move(lines), columns);
    return true;
}
