/*
 * Runs a stay-on-top search dialog that collects two keywords, a range choice, an optional
 * date-time window and an inverted flag, then hands them to a caller-supplied receiver. ShowFor
 * stores the preset range, the requesting widget and the receiver, and then shows the dialog.
 * Showing runs FormShow, which disables the requester, selects the preset range and moves the stop
 * pickers to the current time. Hiding runs FormHide, which enables the requester again. The search
 * button checks the keywords and, if asked, the window, then hides the dialog, fills values_ and
 * calls the receiver.
 */
#include "shell/UnitSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/Blanks.h"
#include "platform/MessageService.h"
#include "shell/NamedWidget.h"

TSearchPanel* SearchPanel = nullptr;

namespace {

// Both formats are zero-padded and fixed-width, so readWindow can compare the strings as text and
// get chronological order, e.g. "09:05" < "10:00".
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm");

// The dialog's messages stand in the application's standard box.
void tell(const QString& text) {
    // Every message is an OK-only box titled with the application name.
    platform::MessageBox(text, QApplication::applicationName(), platform::MB_OK);
}

}  // namespace

// buildControls must run before the connects, because it is what creates btnSearch and btnCancel.
TSearchPanel::TSearchPanel(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SearchPanel"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildControls();
    connect(btnSearch, &QPushButton::clicked, this, &TSearchPanel::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSearchPanel::btnCancelClick);
}

void TSearchPanel::buildControls() {
    auto* column = new QVBoxLayout(this);
    grpSearch = shell::NewNamed<QGroupBox>(this, "grpSearch");
    grpSearch->setTitle(QStringLiteral("基本查询方式"));
    auto* basic = new QGridLayout(grpSearch);
    edtKey1 = shell::NewNamed<QLineEdit>(grpSearch, "edtKey1");
    edtKey2 = shell::NewNamed<QLineEdit>(grpSearch, "edtKey2");
    cbbRange = shell::NewNamed<QComboBox>(grpSearch, "cbbRange");
    // presetRange_ is an index into this list, so the item order matters; the value handed over
    // later is the item text, not the index.
    cbbRange->addItems({QStringLiteral("已接"), QStringLiteral("已拨"), QStringLiteral("未接"),
                        QStringLiteral("所有"), QStringLiteral("本地")});
    basic->addWidget(new QLabel(QStringLiteral("关键字1："), grpSearch), 0, 0);
    basic->addWidget(edtKey1, 0, 1);
    basic->addWidget(new QLabel(QStringLiteral("关键字2："), grpSearch), 1, 0);
    basic->addWidget(edtKey2, 1, 1);
    basic->addWidget(new QLabel(QStringLiteral("查询范围："), grpSearch), 2, 0);
    basic->addWidget(cbbRange, 2, 1);
    column->addWidget(grpSearch);

    grpDateSearch = shell::NewNamed<QGroupBox>(this, "grpDateSearch");
    grpDateSearch->setTitle(QStringLiteral("按日期时间查询"));
    auto* dates = new QGridLayout(grpDateSearch);
    chkTimeSearch = shell::NewNamed<QCheckBox>(grpDateSearch, "chkTimeSearch");
    chkTimeSearch->setText(QStringLiteral("日期时间查询"));
    dtpStartDate = shell::NewNamed<QDateEdit>(grpDateSearch, "dtpStartDate");
    dtpStartTime = shell::NewNamed<QTimeEdit>(grpDateSearch, "dtpStartTime");
    dtpStopDate = shell::NewNamed<QDateEdit>(grpDateSearch, "dtpStopDate");
    dtpStopTime = shell::NewNamed<QTimeEdit>(grpDateSearch, "dtpStopTime");
    for (QDateEdit* date : {dtpStartDate, dtpStopDate}) {
        date->setDisplayFormat(kDateFormat);
        date->setCalendarPopup(true);
    }
    for (QTimeEdit* time : {dtpStartTime, dtpStopTime}) time->setDisplayFormat(kTimeFormat);
    // The start is set only at construction, so edits to it carry over between showings; the stop
    // is reset on each show by FormShow.
    dtpStartDate->setDate(QDate(2012, 1, 1));
    dtpStartTime->setTime(QTime(0, 0));
    dates->addWidget(chkTimeSearch, 0, 0, 1, 3);
    dates->addWidget(new QLabel(QStringLiteral("开始时间："), grpDateSearch), 1, 0);
    dates->addWidget(dtpStartDate, 1, 1);
    dates->addWidget(dtpStartTime, 1, 2);
    dates->addWidget(new QLabel(QStringLiteral("结束时间："), grpDateSearch), 2, 0);
    dates->addWidget(dtpStopDate, 2, 1);
    dates->addWidget(dtpStopTime, 2, 2);
    column->addWidget(grpDateSearch);

    grpOther = shell::NewNamed<QGroupBox>(this, "grpOther");
    grpOther->setTitle(QStringLiteral("其他查询方式"));
    chkOtherSearch = shell::NewNamed<QCheckBox>(grpOther, "chkOtherSearch");
    chkOtherSearch->setText(QStringLiteral("反相查询"));
    (new QVBoxLayout(grpOther))->addWidget(chkOtherSearch);
    column->addWidget(grpOther);

    auto* buttons = new QHBoxLayout;
    btnSearch = shell::NewNamed<QPushButton>(this, "btnSearch");
    btnSearch->setText(QStringLiteral(" 查询"));
    // As the default button, the search button is triggered by Enter pressed in either keyword
    // field.
    btnSearch->setDefault(true);
    btnCancel = shell::NewNamed<QPushButton>(this, "btnCancel");
    btnCancel->setText(QStringLiteral("取消"));
    buttons->addStretch(1);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
}

// The fields are stored before show() because showEvent calls FormShow, which reads presetRange_
// and requester_.
void TSearchPanel::ShowFor(int presetRange, QWidget* requester, Receiver receive) {
    presetRange_ = presetRange;
    requester_ = requester;
    // Each call replaces the previous receiver.
    receive_ = std::move(receive);
    show();
}

void TSearchPanel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TSearchPanel::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TSearchPanel::FormShow() {
    // requester_ is a QPointer, so a requester destroyed in the meantime reads as null and is
    // skipped.
    if (requester_) requester_->setEnabled(false);
    setWindowTitle(QStringLiteral("查询"));
    cbbRange->setCurrentIndex(presetRange_);
    // The default window therefore ends at the moment the dialog was shown.
    const QDateTime now = QDateTime::currentDateTime();
    dtpStopDate->setDate(now.date());
    dtpStopTime->setTime(now.time());
}

void TSearchPanel::FormHide() {
    if (requester_) requester_->setEnabled(true);
}

void TSearchPanel::btnCancelClick() {
    hide();
}

// All four strings are written to values_ before the checks, so they are kept even when the check
// fails.
bool TSearchPanel::readWindow() {
    values_.startDate = dtpStartDate->date().toString(kDateFormat);
    values_.stopDate = dtpStopDate->date().toString(kDateFormat);
    values_.startTime = dtpStartTime->time().toString(kTimeFormat);
    values_.stopTime = dtpStopTime->time().toString(kTimeFormat);
    if (values_.stopDate < values_.startDate) {
        // Setting the stop date equal to the start date sends the next attempt on to the same-day
        // time check.
        dtpStopDate->setDate(dtpStartDate->date());
        tell(QStringLiteral("请输入正确的日期格式"));
        return false;
    }
    // On a later stop day the times do not matter.
    if (values_.stopDate == values_.startDate && values_.stopTime < values_.startTime) {
        // After this reset the times are equal, and equal times pass, because only a stop time
        // earlier than the start time is refused.
        dtpStopTime->setTime(dtpStartTime->time());
        tell(QStringLiteral("请输入正确的时间格式"));
        return false;
    }
    return true;
}

void TSearchPanel::btnSearchClick() {
    const QString keyword1 = platform::trimBlanks(edtKey1->text());
    const QString keyword2 = platform::trimBlanks(edtKey2->text());
    // One non-blank keyword is enough.
    if (keyword1.isEmpty() && keyword2.isEmpty()) {
        tell(QStringLiteral("至少有一个关键字不为空"));
        return;
    }
    // The window is read only when the date-time box is ticked; otherwise values_ keeps the date
    // strings from the last read, and dated=false tells the receiver to ignore them.
    if (chkTimeSearch->isChecked() && !readWindow()) return;
    // Hiding first triggers hideEvent, so the requester is enabled again before the receiver runs.
    hide();
    values_.keyword1 = keyword1;
    values_.keyword2 = keyword2;
    values_.range = cbbRange->currentText();
    values_.dated = chkTimeSearch->isChecked();
    values_.inverted = chkOtherSearch->isChecked();
    // If no receiver was given through ShowFor, the confirmed search is not delivered anywhere.
    if (receive_) receive_(values_);
}
