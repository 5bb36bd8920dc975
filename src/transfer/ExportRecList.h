#pragma once
// The recording picker: after the telephone's database arrived, lists every
// recording it names, lets the user tick the ones to fetch, narrow, search
// and sort the list, and starts the fetch of exactly the ticked ones.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;

namespace platform {
class StringGrid;
class StringGridView;
}  // namespace platform

class TExportRec : public QDialog {
    Q_OBJECT
public:
    explicit TExportRec(QWidget* owner = nullptr);
    ~TExportRec() override;

    // Fills the list from the current database; either query may be empty.
    void FillList(const QString& voiceSql, const QString& leaveWordSql);
    void ClearRows();
    // A click on a fixed cell: a tick toggles in the tick column, a header
    // cell sorts by its column.
    void strngrdRecLstFixedCellClick(int col, int row);

    void btnAllClick();
    void btnInsClick();
    void btnUnClick();
    void btnAllSClick();
    void ReciveBtnClick();
    void DialedBtnClick();
    void UnlistenBtnClick();
    void LcoalBtnClick();
    void btnSearchClick();
    // Called by the record search dialog opened from here.
    void Search(const QString& keyword1, const QString& keyword2, bool inverted, bool dated,
                const QString& range, const QString& stopTime, const QString& startTime,
                const QString& stopDate, const QString& startDate);
    void btnExportClick();
    // Appends the telephone path of every ticked row, top to bottom.
    void CollectTicked(QStringList& paths) const;
    void btnCancelClick();

    void FormShow();
    void FormHide();
    void FormClose();

    QPushButton* btnAllS = nullptr;
    QPushButton* ReciveBtn = nullptr;
    QPushButton* DialedBtn = nullptr;
    QPushButton* UnlistenBtn = nullptr;
    QPushButton* LcoalBtn = nullptr;
    QLabel* lblRes = nullptr;
    QPushButton* btnSearch = nullptr;
    platform::StringGridView* strngrdRecLst = nullptr;
    QLabel* lblSel = nullptr;
    QPushButton* btnAll = nullptr;
    QPushButton* btnIns = nullptr;
    QPushButton* btnUn = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblCount = nullptr;
    QMenu* Search_ = nullptr;  // the grid's popup menu "Search"

    platform::StringGrid* grid() const { return grid_.get(); }
    int32_t TickedCount() const { return tickedCount_; }
    bool SortAscending() const { return sortAscending_; }
    // The search dialog's preselected range: 0 "已接", 1 "已拨", 2 "未接",
    // 3 "所有", 4 "本地".
    int RangePreset() const { return rangePreset_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildControls();
    QWidget* buildTopPanel();
    QWidget* buildBottomPanel();
    void filter(const QString& voiceSql, const QString& leaveWordSql, const QString& title,
                int preset);
    void splitRemoteFolder(int row);
    bool tickable(int row) const;
    void sortByColumn(int col);
    void setTick(int row, bool ticked);
    void changeTicks(bool tickUnticked, bool untickTicked);
    void showCount(const QString& prefix, int total);
    bool writeRecordList(const QStringList& paths) const;

    std::unique_ptr<platform::StringGrid> grid_;
    int32_t tickedCount_ = 0;
    bool sortAscending_ = true;
    bool searching_ = false;
    int rangePreset_ = 3;
    bool leaving_ = false;
};

extern TExportRec* ExportRec;
