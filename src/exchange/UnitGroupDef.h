#pragma once
// The choice of the grouping columns of an import: for each grouping level
// the column of the file whose values name the groups, or "无".
#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmGroupDef : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLevels = 6;

    explicit TfrmGroupDef(QWidget* owner = nullptr);

    // Fills and lays out the window for one choice: the file's column names,
    // the levels offered (bit k-1 offers level k) and the mode (0: the import
    // goes into a root, where level 1 must be chosen).
    void Prepare(const QStringList& columns, int mask, int mode);
    // Empties the box and lists "无" and the columns, "无" selected.
    void FillCombo(const QStringList& columns, QComboBox* combo);
    void btnOKClick();
    void btnCancelClick();

    // The text chosen for a level, 1 to 6.
    QString LevelText(int level) const;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cmbGroupDef1 = nullptr;
    QComboBox* cmbGroupDef2 = nullptr;
    QComboBox* cmbGroupDef3 = nullptr;
    QComboBox* cmbGroupDef4 = nullptr;
    QComboBox* cmbGroupDef5 = nullptr;
    QComboBox* cmbGroupDef6 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // Shows the level's message and answers false when the choice is refused.
    bool refuse(int level);

    std::array<QLabel*, kLevels> labels_{};
    std::array<QComboBox*, kLevels> combos_{};
    int FMode = 0;
};

extern TfrmGroupDef* frmGroupDef;

// Shows the window modally and answers its result (QDialog::Accepted or
// Rejected). Tests put a function in its place that drives the real window
// without entering a modal loop; nullptr restores the modal one.
using GroupDefRunner = std::function<int(TfrmGroupDef&)>;
void SetGroupDefRunner(GroupDefRunner runner);
int RunGroupDef(TfrmGroupDef& window);
