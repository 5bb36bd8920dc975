#pragma once
// The record search dialog: keywords, a range, a date-time window and the
// inverted search, handed to the window that opened it (the recording
// picker), which runs the search over its own list.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// What the dialog hands over; dates "yyyy-MM-dd", times "HH:mm".
struct RecordSearchValues {
    QString keyword1;
    QString keyword2;
    QString startDate;
    QString stopDate;
    QString startTime;
    QString stopTime;
    QString range;
    bool dated = false;
    bool inverted = false;
};

class TSearchPanel : public QDialog {
    Q_OBJECT
public:
    using Receiver = std::function<void(const RecordSearchValues&)>;

    explicit TSearchPanel(QWidget* owner = nullptr);

    // Shows the dialog with the range at that index preselected; the
    // requester is disabled while it shows and receive gets a confirmed search.
    void ShowFor(int presetRange, QWidget* requester, Receiver receive);

    void FormShow();
    void FormHide();
    void btnSearchClick();
    void btnCancelClick();

    QGroupBox* grpSearch = nullptr;
    QLineEdit* edtKey1 = nullptr;
    QLineEdit* edtKey2 = nullptr;
    QComboBox* cbbRange = nullptr;
    QGroupBox* grpDateSearch = nullptr;
    QCheckBox* chkTimeSearch = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpStopDate = nullptr;
    QTimeEdit* dtpStopTime = nullptr;
    QGroupBox* grpOther = nullptr;
    QCheckBox* chkOtherSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnCancel = nullptr;

    int PresetRange() const { return presetRange_; }
    const RecordSearchValues& Values() const { return values_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    // Reads the pickers; false, with the stop picker reset and a message,
    // when the stop lies before the start.
    bool readWindow();

    int presetRange_ = 0;
    RecordSearchValues values_;
    QPointer<QWidget> requester_;
    Receiver receive_;
};

extern TSearchPanel* SearchPanel;
