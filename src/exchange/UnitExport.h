#pragma once
// The export of the selected node's list, and of every node below it, into
// one CSV file or one workbook. The rows come from the nodes' list cache
// files, not from the database; group path columns name each row's group.
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidgetItem;

namespace platform {
class StringGrid;
}

class TfrmExport : public QDialog {
    Q_OBJECT
public:
    // Group path captions of tree levels 1 to 10; a deeper node is exported
    // with the path of its first ten levels.
    static constexpr int kMaxDepth = 10;

    explicit TfrmExport(QWidget* owner = nullptr);
    ~TfrmExport() override;

    // 4 cards, 5 staff, 6 local information, 11 call records: shows the
    // dialog; any other kind shows nothing.
    void SetKind(int kind);
    // Collects the rows of the main window's selected node and writes them.
    void ExportToFile(const QString& fileName);
    // Fills sgExport from the node pair (ids of tvShape, names of tvTree)
    // and every node below it, with `depth` group path columns.
    void CollectRows(QTreeWidgetItem* idNode, QTreeWidgetItem* nameNode, int depth);
    int SubtreeDepth(QTreeWidgetItem* node, int depth) const;

    void FormShow();
    void FormHide();
    void btnAllClick();
    void btnNoneClick();
    void btnCancelClick();
    void btnOKClick();
    void CheckBoxClick();

    // Where the node files lie, and how a missing one is written from the
    // database; by default the main window's folder and its writer of the
    // kind. Tests may set them.
    QString CacheDir;
    std::function<void(int kind, const QString& id)> WriteMissingCache;
    // The two trees' selected nodes; from the main window unless set.
    std::function<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>()> SelectedNodes;

    QGroupBox* GroupBox1 = nullptr;
    QPushButton* btnAll = nullptr;
    QPushButton* btnNone = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOK = nullptr;
    QStatusBar* stbExport = nullptr;
    QProgressBar* prbExport = nullptr;
    platform::StringGrid* sgExport = nullptr;

    QList<QCheckBox*> CheckBoxes;
    int Kind = 0;
    int OfferedCount = 0;
    int BoxColumns = 2;
    int BoxesPerColumn = 0;
    QString ColumnList;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString cacheFileOf(const QString& id) const;
    QStringList readNodeFile(const QString& id);
    void addRows(QTreeWidgetItem* nameNode, const QStringList& lines, int depth);
    void writeCsv(const QString& fileName);
    void setButtonStates();
    bool canReplace(const QString& fileName) const;
    bool canWriteIn(const QString& fileName) const;
    void stepProgress(int value);

    std::unique_ptr<platform::StringGrid> grid_;
    QString lastBadLine_;
    // The offered columns whose boxes are ticked, in caption order.
    std::vector<int> ticked_;
    QElapsedTimer progressShown_;
};

extern TfrmExport* frmExport;
