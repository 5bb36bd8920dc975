// The status bar: clock, telephone connection and counters, refreshed by the
// status timer; the progress bar that long list exports drive.
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "core/ParamL.h"
#include "database/ExportProgress.h"
#include "database/SharedServices.h"
#include "database/WorkSteps.h"
#include "platform/BusyWindow.h"
#include "platform/Clock.h"
#include "platform/ProgressPacer.h"
#include "platform/StringGridView.h"
#include "shell/CommandStates.h"
#include "shell/UnitMain.h"

namespace {

// The exports report their rows to the main window's progress bar while the
// window lives. A row is shown only when the pacer says so: the bar repaints
// at once on a new value, which for every row costs more than the row. Long
// database work lets the window repaint between its steps meanwhile.
class WindowExportProgress : public QObject, public ExportProgress {
public:
    explicit WindowExportProgress(TfrmMain* window) : QObject(window), window_(window) {
        setExportProgress(this);
        setDatabaseStep([] { platform::BusyWindow::TakeEvents(); });
    }
    ~WindowExportProgress() override {
        if (exportProgress() == this) setExportProgress(nullptr);
        setDatabaseStep({});
    }
    void ProgressStart(int maximum) override {
        done_ = 0;
        pacer_.restart(maximum);
        window_->ProgressStart(maximum);
    }
    void ProgressStep() override {
        if (pacer_.due(++done_)) window_->prbMain->setValue(int(std::min(done_, pacer_.total())));
    }
    void ProgressReset() override { window_->ProgressReset(); }

private:
    TfrmMain* window_;
    platform::ProgressPacer pacer_;
    qint64 done_ = 0;
};

// The date as the rest of the window writes it, and the locale's time with
// seconds; the zone that the locale's long time format adds says nothing on
// a desk.
QString clockText(const QDateTime& now) {
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           locale.toString(now.time(), timeFormat.trimmed());
}

}  // namespace

void TfrmMain::registerExportProgress() {
    new WindowExportProgress(this);
}

void TfrmMain::tmStatusTimer() {
    StatusPanel(1)->setText(clockText(platform::clock().now()));
    CheckUsbConnection();
    lblCount->setText(shell::RowCounterText(*sgList->grid(), listStatusColumn()));
}

void TfrmMain::tmMainTimer() {
    if (TimeLastEdt && TimeLastEdt->text().isEmpty()) TimeLastEdt->setText(QStringLiteral("0"));
}

// Written here on the window thread only; the receiving workers read the flag.
void TfrmMain::CheckUsbConnection() {
    QStringList ports;
    FindUsbSerialPort(ports);
    const bool found = !ports.isEmpty();
    if (found) {
        if (ParamL) ParamL->PortName = ports.first();
        StatusPanel(2)->setText(QStringLiteral("连接成功端口为:") + ports.first());
    } else {
        StatusPanel(2)->setText(QStringLiteral("连接失败"));
    }
    ShowUsbImage(found);
    UsbConnected.store(found);
}

void TfrmMain::ProgressStart(int maximum) {
    prbMain->setMaximum(maximum);
    prbMain->setValue(0);
}

void TfrmMain::ProgressReset() {
    prbMain->setValue(0);
}

void TfrmMain::ProgressStep() {
    prbMain->setValue(std::min(prbMain->value() + 1, prbMain->maximum()));
}

void TfrmMain::pnlListResize() {
    const platform::GridSelection selection = sgList->grid()->selection();
    if (selection.isEmpty()) return;
    const int visible = sgList->visibleRowCount();
    if (visible > 0 && selection.bottom >= sgList->topRow() + visible)
        sgList->setTopRow(selection.bottom - visible + 1);
}
