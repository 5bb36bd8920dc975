#pragma once
// The card import window: the single entry of the import road. It lets the
// user choose a CSV file or a workbook, runs the import of the selected kind
// while its bar moves, and owns the two hidden tables of the road: the
// buffer table (the file as loaded) and the target table (the rows to store).
#include <QDialog>
#include <QString>
#include <memory>

#include "exchange/ImportFile.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TParamL;
class TfrmGroupDef;

namespace platform {
class StringGrid;
}

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    // The open dialog's filter: workbooks (selected first), CSV files, and
    // every file ("*.*", which also takes names without a dot).
    static constexpr const char16_t* kFileFilter = u"Excel 文件 (*.xls);;CSV 文件 (*.csv);;*.* (*)";

    explicit TfrmImport(QWidget* owner = nullptr);
    ~TfrmImport() override;

    // Imports a file the user chooses into the group `groupId` ("65535" for a
    // root) at tree depth `level`: kind 2 cards, 4 staff, 6 local
    // information; 8 and 10 import nothing; 0 does not even show the window.
    // True when rows may have been stored and the caller must rebuild its views.
    bool Import(TParamL* param, platform::StringGrid* list, int kind, const QString& groupId,
                int level);
    void btnCompleteClick();
    // Escape and a close request: while the file is read and stored they
    // cancel the import at its next step, otherwise they hide the window.
    void reject() override;
    // The main window is disabled exactly while this window shows.
    void FormShow();
    void FormHide();

    // The per-kind imports, given the chosen file. False when nothing was
    // stored; true when the rows were stored or a failure was reported after
    // everything of the file was rolled back.
    bool ImportCards(const QString& fileName);
    bool ImportStaff(const QString& fileName);
    bool ImportResources(const QString& fileName);

    // Address-book exports get the captions of the import's kind.
    void ConvertOutlook();
    void ConvertFoxmail();
    // Asks for the grouping columns and fills the target table from the
    // buffer table; false (the window hidden) when the user cancelled.
    bool MapColumns();
    // Stores the target table's rows under the groups its grouping columns
    // name, all or nothing: false when nothing was stored.
    bool StoreRows();

    // File loading into the buffer table; LoadFile answers the reader the
    // content chose, which the address-book conversions follow.
    ImportReader LoadFile(const QString& fileName);
    void LoadCsv(const QString& fileName);
    void LoadExcel(const QString& fileName);
    static QString SplitCsvLine(const QString& line);

    QLabel* lblMail = nullptr;
    QLabel* Image1 = nullptr;
    QProgressBar* prbImport = nullptr;
    QPushButton* btnComplete = nullptr;
    platform::StringGrid* sgBuffer = nullptr;  // never shown
    platform::StringGrid* sgTemp = nullptr;    // never shown

    // Set by Import for one import and read along the road.
    TParamL* FParam = nullptr;
    QString FGroupId;
    int FKind = 0;
    int FLevel = 0;
    int FFirstGroupCol = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Raised at a step after a cancel was asked for.
    struct Cancelled {};

    void buildControls();
    QString chooseFile();
    bool runImport(const QString& fileName);
    void betweenSteps();
    bool importKind(const QString& fileName);
    bool importOfKind(int kind, const QString& fileName);
    TfrmGroupDef& groupDefWindow();
    void tellUnnamedRows();
    void tellNoKnownField();
    bool keepLackingCharacters();

    std::unique_ptr<platform::StringGrid> buffer_;
    std::unique_ptr<platform::StringGrid> temp_;
    TfrmGroupDef* ownGroupDef_ = nullptr;  // only when the window set made none
    int unnamedRows_ = 0;                  // of the last storing step
    bool running_ = false;                 // the chosen file is being read and stored
    bool cancelRequested_ = false;
};

extern TfrmImport* frmImport;
