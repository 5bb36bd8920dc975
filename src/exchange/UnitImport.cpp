#include "exchange/UnitImport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "platform/BusyWindow.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "shell/UnitMain.h"

TfrmImport* frmImport = nullptr;

TfrmImport::TfrmImport(QWidget* owner)
    : QDialog(owner),
      buffer_(std::make_unique<platform::StringGrid>(1, 1)),
      temp_(std::make_unique<platform::StringGrid>(1, 1)) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("导入名片"));
    // A dialog frame without a close box, above the other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    sgBuffer = buffer_.get();
    sgTemp = temp_.get();
    buildControls();
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::buildControls() {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    Image1->setCursor(Qt::WaitCursor);
    lblMail = new QLabel(QStringLiteral("导入名片 ...."), this);
    lblMail->setObjectName(QStringLiteral("lblMail"));
    prbImport = new QProgressBar(this);
    prbImport->setObjectName(QStringLiteral("prbImport"));
    prbImport->setAccessibleName(QStringLiteral("prbImport"));
    prbImport->setRange(0, 100);
    prbImport->setValue(0);
    btnComplete = new QPushButton(QStringLiteral("完成"), this);
    btnComplete->setObjectName(QStringLiteral("btnComplete"));
    btnComplete->setEnabled(false);
    connect(btnComplete, &QPushButton::clicked, this, [this] { btnCompleteClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(lblMail, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnComplete);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(prbImport);
    layout->addLayout(bottom);
    setFixedSize(262, 153);
}

bool TfrmImport::Import(TParamL* param, platform::StringGrid* list, int kind,
                        const QString& groupId, int level) {
    if (kind == 0 || !list) return false;
    FParam = param;
    FKind = kind;
    FGroupId = groupId;
    FLevel = level;
    bool result = false;
    try {
        btnComplete->setEnabled(false);
        prbImport->setValue(prbImport->minimum());
        show();
        const QString fileName = chooseFile();
        if (fileName.isEmpty())
            hide();
        else
            result = runImport(fileName);
    } catch (AppException& e) {
        e.Show();
        result = false;
    }
    prbImport->setValue(prbImport->maximum());
    btnComplete->setEnabled(true);
    return result;
}

QString TfrmImport::chooseFile() {
    return platform::fileDialogs().openFileName(this, QString(), platform::ProgramFolder::path(),
                                                QString::fromUtf16(kFileFilter));
}

// The main window stays busy like during every long job: what the user does
// on it is taken and starts nothing, and its close waits for the end. This
// window takes Escape and a close request as a cancel (reject).
bool TfrmImport::runImport(const QString& fileName) {
    const platform::BusyWindow busy(frmMain);
    running_ = true;
    cancelRequested_ = false;
    const auto ended = qScopeGuard([this] { running_ = cancelRequested_ = false; });
    try {
        // The area under the closed dialog repaints before the work starts.
        betweenSteps();
        return importKind(fileName);
    } catch (const Cancelled&) {
        hide();
        return false;
    }
}

// The windows' turn between two steps of the import; a cancel asked for
// meanwhile ends the import here, where nothing is half stored.
void TfrmImport::betweenSteps() {
    platform::BusyWindow::TakeEvents();
    if (cancelRequested_) throw Cancelled{};
}

void TfrmImport::reject() {
    // Hiding alone would free the main window while the import runs on.
    if (running_) {
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

bool TfrmImport::importKind(const QString& fileName) {
    switch (FKind) {
        case 2:
            return ImportCards(fileName);
        case 4:
            return ImportStaff(fileName);
        case 6:
            return ImportResources(fileName);
        default:
            return false;  // the roots "使领馆" and "部外" take no import
    }
}

void TfrmImport::btnCompleteClick() {
    hide();
}

void TfrmImport::FormShow() {
    if (frmMain) frmMain->setEnabled(false);
}

void TfrmImport::FormHide() {
    if (frmMain) frmMain->setEnabled(true);
}

void TfrmImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (frmMain) move(frmMain->geometry().center() - rect().center());
    FormShow();
}

void TfrmImport::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

// The loaders need the captions of the settings that Import was given.
ImportReader TfrmImport::LoadFile(const QString& fileName) {
    if (!FParam) return ImportReader::None;
    return LoadImportFile(fileName, *sgBuffer, *FParam, prbImport, [this] { betweenSteps(); });
}

void TfrmImport::LoadCsv(const QString& fileName) {
    if (FParam) LoadCsvFile(fileName, *sgBuffer, *FParam);
}

void TfrmImport::LoadExcel(const QString& fileName) {
    if (FParam) LoadExcelFile(fileName, *sgBuffer, *FParam, prbImport, [this] { betweenSteps(); });
}

QString TfrmImport::SplitCsvLine(const QString& line) {
    return ::SplitCsvLine(line);
}
