/*
 * Offers up to six levels of grouping columns, each a label and a combo box whose first entry is
 * kNone. Prepare fills every box with the given columns, shows the deeper levels picked by a bit
 * mask and resizes the dialog to fit them. btnOKClick then accepts only choices that run from the
 * first level down without a gap. RunGroupDef shows the dialog through a runner set by
 * SetGroupDefRunner, or through exec when none is set.
 */
#include "exchange/UnitGroupDef.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/MessageService.h"

TfrmGroupDef* frmGroupDef = nullptr;

namespace {

// Index 0 of every box; btnOKClick compares current texts with it, so a column whose name equals
// it counts as not chosen.
const QString kNone = QStringLiteral("无");
// Height and button top with only the first level showing; each further shown level adds the OK
// button's height to both.
constexpr int kBaseHeight = 172;
constexpr int kBaseButtonTop = 68;

// Held in a function-local static; it starts empty, which makes RunGroupDef fall back to exec.
GroupDefRunner& runner() {
    static GroupDefRunner current;
    return current;
}

struct Place {
    int x, y, w, h;
};

// The designed places of the six levels' labels and boxes.
constexpr Place kLabelPlaces[] = {{20, 31, 75, 15},  {20, 64, 75, 15},  {20, 96, 75, 15},
                                  {20, 130, 75, 15}, {20, 163, 75, 15}, {20, 195, 75, 15}};
constexpr Place kComboPlaces[] = {{108, 26, 236, 23},  {108, 59, 236, 23},  {108, 91, 236, 23},
                                  {108, 124, 236, 23}, {106, 156, 237, 23}, {106, 189, 237, 23}};
const char16_t* const kLevelNames[] = {u"第一级分组", u"第二级分组", u"第三级分组",
                                       u"第四级分组", u"第五级分组", u"第六级分组"};
// Only five entries: refuse is called with levels 1 to kLevels - 1, never with the last level.
const char16_t* const kLevelMessages[] = {u"请选择第一级分组！", u"请选择第二级分组！",
                                          u"请选择第三级分组！", u"请选择第四级分组！",
                                          u"请选择第五级分组！"};

template <class W>
W* placed(QWidget* parent, const char* name, const Place& p) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(p.x, p.y, p.w, p.h);
    return w;
}

}  // namespace

TfrmGroupDef::TfrmGroupDef(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmGroupDef"));
    setWindowTitle(QStringLiteral("选择分组字段"));
    QFont f = font();
    f.setPixelSize(15);
    setFont(f);
    resize(368, 318);
    static const char* const labelNames[] = {"Label1", "Label2", "Label3",
                                             "Label4", "Label5", "Label6"};
    static const char* const comboNames[] = {"cmbGroupDef1", "cmbGroupDef2", "cmbGroupDef3",
                                             "cmbGroupDef4", "cmbGroupDef5", "cmbGroupDef6"};
    for (int k = 0; k < kLevels; ++k) {
        labels_[k] = placed<QLabel>(this, labelNames[k], kLabelPlaces[k]);
        labels_[k]->setText(QString::fromUtf16(kLevelNames[k]));
        combos_[k] = placed<QComboBox>(this, comboNames[k], kComboPlaces[k]);
        combos_[k]->setAccessibleName(QString::fromLatin1(comboNames[k]));
        combos_[k]->addItem(kNone);
    }
    // Only the first level takes typed text; the deeper boxes pick from their lists.
    combos_[0]->setEditable(true);
    std::tie(Label1, Label2, Label3, Label4, Label5, Label6) =
        std::tie(labels_[0], labels_[1], labels_[2], labels_[3], labels_[4], labels_[5]);
    std::tie(cmbGroupDef1, cmbGroupDef2, cmbGroupDef3, cmbGroupDef4, cmbGroupDef5, cmbGroupDef6) =
        std::tie(combos_[0], combos_[1], combos_[2], combos_[3], combos_[4], combos_[5]);
    btnOK = placed<QPushButton>(this, "btnOK", {58, 251, 101, 32});
    btnOK->setText(QStringLiteral("确定"));
    btnCancel = placed<QPushButton>(this, "btnCancel", {208, 251, 101, 32});
    btnCancel->setText(QStringLiteral("取消"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmGroupDef::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGroupDef::btnCancelClick);
}

void TfrmGroupDef::FillCombo(const QStringList& columns, QComboBox* combo) {
    combo->clear();
    combo->addItem(kNone);
    combo->addItems(columns);
    combo->setCurrentIndex(0);
}

// Bit k of mask shows level k + 1; bit 0 instead preselects the first column on level 1. Example
// with mask 5 and a 32-pixel button: level 3 shows, level 2 stays hidden, the buttons move to 68 +
// 32 = 100 and the height becomes 172 + 32 = 204.
void TfrmGroupDef::Prepare(const QStringList& columns, int mask, int mode) {
    const int h = btnOK->height();
    FMode = mode;
    int buttonTop = kBaseButtonTop;
    int height = kBaseHeight;
    for (int k = 1; k < kLevels; ++k) {
        labels_[k]->hide();
        combos_[k]->hide();
    }
    // With mask zero or negative the first box is disabled and holds only kNone, while the hidden
    // deeper boxes are still filled.
    combos_[0]->setEnabled(mask > 0);
    if (mask <= 0) {
        combos_[0]->clear();
        combos_[0]->addItem(kNone);
        combos_[0]->setCurrentIndex(0);
        for (int k = 1; k < kLevels; ++k) FillCombo(columns, combos_[k]);
    } else {
        FillCombo(columns, combos_[0]);
        if (mask & 1) combos_[0]->setCurrentIndex(1);
        for (int k = 1; k < kLevels; ++k) {
            FillCombo(columns, combos_[k]);
            if (!(mask & (1 << k))) continue;
            labels_[k]->show();
            combos_[k]->show();
            buttonTop += h;
            height += h;
        }
    }
    btnOK->move(btnOK->x(), buttonTop);
    btnCancel->move(btnCancel->x(), buttonTop);
    resize(width(), height);
}

// Levels count from 1; one outside 1 to kLevels gives an empty string.
QString TfrmGroupDef::LevelText(int level) const {
    return level >= 1 && level <= kLevels ? combos_[level - 1]->currentText() : QString();
}

bool TfrmGroupDef::refuse(int level) {
    platform::MessageBox(QString::fromUtf16(kLevelMessages[level - 1]), QStringLiteral("错误"),
                         platform::MB_OK);
    return false;
}

void TfrmGroupDef::btnOKClick() {
    const QString first = LevelText(1);
    // In mode 0 the first level is required; after the message the first column is selected, so a
    // second OK can succeed.
    if (FMode == 0 && first == kNone) {
        refuse(1);
        combos_[0]->setCurrentIndex(1);
        return;
    }
    // A typed text that names no column is taken like a column name (its
    // cells are then empty); a deeper level under an ungrouped first one
    // would file groups beside the target.
    bool deeperChosen = false;
    // Hidden boxes count too, since their current text is read whether shown or not.
    for (int k = 2; k <= kLevels; ++k) deeperChosen |= LevelText(k) != kNone;
    if (first == kNone && deeperChosen) {
        refuse(1);
        return;
    }
    // A gap is refused at its first empty level: with level 2 empty and level 4 chosen, the
    // message names level 2.
    for (int k = 2; k <= kLevels - 1; ++k) {
        if (LevelText(k) != kNone) continue;
        for (int deeper = k + 1; deeper <= kLevels; ++deeper) {
            if (LevelText(deeper) != kNone) {
                refuse(k);
                return;
            }
        }
    }
    done(QDialog::Accepted);
}

void TfrmGroupDef::btnCancelClick() {
    done(QDialog::Rejected);
}

void SetGroupDefRunner(GroupDefRunner r) {
    runner() = std::move(r);
}

// A set runner decides the result in place of the modal loop of exec.
int RunGroupDef(TfrmGroupDef& window) {
    if (runner()) return runner()(window);
    return window.exec();
}
