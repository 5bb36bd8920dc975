// The editor grid: the current list row turned on its side. What the user
// types goes into the list row at once; on a card directly below the card
// root the first row is the avatar, chosen from the icon menu.
#include <QAbstractItemDelegate>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>

#include "database/GridRows.h"
#include "database/StatusDigit.h"
#include "editing/MemberKinds.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

namespace {

// The sixteen avatar pictures: a coloured disc with the avatar's number.
QIcon avatarIcon(int number) {
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter paint(&image);
    paint.setRenderHint(QPainter::Antialiasing);
    paint.setPen(Qt::NoPen);
    paint.setBrush(QColor::fromHsv((number - 1) * 360 / 16, 160, 210));
    paint.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = paint.font();
    font.setPixelSize(9);
    paint.setFont(font);
    paint.setPen(Qt::black);
    paint.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(number));
    return QIcon(image);
}

// The item an avatar value ticks: the number of its leading digits among its
// first two characters, 0 when it starts with no digit; -1 (none) for a
// number the menu has no item for.
int iconItemFor(const QString& value) {
    if (value.isEmpty() || !value[0].isDigit()) return 0;
    QString digits = value.left(1);
    if (value.size() > 1 && value[1].isDigit()) digits += value[1];
    const int item = digits.toInt();
    return item < 16 ? item : -1;
}

// Puts the editor cell back as it was, in the grid and in the open in-place
// editor, and names the characters that cannot be stored.
void refuseEditorText(platform::StringGridView& editor, int column, int row, const QString& before,
                      const QString& lacking) {
    editor.grid()->setCell(column, row, before);
    for (QLineEdit* line : editor.findChildren<QLineEdit*>())
        if (line->isVisible()) line->setText(before);
    platform::MessageBox(QStringLiteral("含有无法保存的字符“%1”，此项未作修改！").arg(lacking),
                         QStringLiteral("提醒"), platform::MB_OK | platform::MB_ICONWARNING);
}

bool isWithin(const QWidget* widget, const QWidget* ancestor) {
    return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

}  // namespace

void TfrmMain::wireListEditing() {
    connect(sgEdit->gridModel(), &platform::StringGridModel::cellEdited, this,
            &TfrmMain::sgEditSetEditText);
    sgEdit->setTabKeyNavigation(false);
    sgEdit->setSelectCellCheck(
        [this](int column, int row) { return sgEditSelectCell(column, row); });
    connect(sgEdit, &platform::StringGridView::mouseDown, this,
            [this](Qt::MouseButton button, const QPoint& at) {
                sgEditMouseDown(button, at.x(), at.y());
            });
    // An edit ends with its in-place editor; the next one starts afresh.
    // Escape takes back what was typed in the cell, as item views do.
    connect(sgEdit->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache &&
                    editStart_.listRow == sgList->grid()->row())
                    sgEdit->grid()->setCell(editStart_.column, editStart_.row, revertEdit());
                editStart_ = {};
            });
    // Focus moving between the grid and its in-place editor is no entry.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (isWithin(now, sgEdit) && !isWithin(old, sgEdit)) sgEditEnter();
    });
    auto* icons = new QActionGroup(pmIcons);
    icons->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QList<QAction*> items = pmIcons->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        item->setCheckable(true);
        item->setIcon(avatarIcon(i + 1));
        icons->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { Icon00Click(item); });
    }
    connect(pmIcons, &QMenu::aboutToShow, this, &TfrmMain::pmIconsPopup);

    connect(tlbEditAddRecord, &QToolButton::clicked, this, &TfrmMain::mmiEditAddRecordClick);
    connect(pmiListAddRecord, &QAction::triggered, this, &TfrmMain::mmiEditAddRecordClick);
    connect(pmiListCopyRecord, &QAction::triggered, this, &TfrmMain::mmiEditCopyRecordClick);
    connect(pmiListPasteRecord, &QAction::triggered, this, &TfrmMain::mmiEditPasteRecordClick);
    connect(tlbEditUpRecord, &QToolButton::clicked, this, &TfrmMain::mmiEditUpRecordClick);
    connect(tlbEditDownRecord, &QToolButton::clicked, this, &TfrmMain::mmiEditDownRecordClick);
    connect(tlbEditDeleteRecord, &QToolButton::clicked, this, &TfrmMain::mmiEditDeleteRecordClick);
    connect(pmiListDeleteRecord, &QAction::triggered, this, &TfrmMain::mmiEditDeleteRecordClick);
}

// The avatar rules hold only for the cards of a group directly below the
// card root; in deeper groups the avatar row takes text like any row.
bool TfrmMain::isAvatarRow(int editorRow) const {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node || !node->parent() || node->parent()->parent()) return false;
    if (node->parent()->text(0) != shell::kCardRoot) return false;
    const int avatarRow = MemberFieldsOf(MemberKind::Cards).icon;
    return avatarRow >= 0 && editorRow == avatarRow;
}

void TfrmMain::sgEditSetEditText(int column, int row, const QString& value) {
    platform::StringGrid* list = sgList->grid();
    const platform::StringGrid* editor = sgEdit->grid();
    const int listRow = list->row();
    if (listRow < 1) return;
    const int target = editorTarget(row);
    // An editor row beyond the list's columns stands for no cell.
    if (target < 0 || target >= list->colCount()) return;
    if (editStart_.column != column || editStart_.row != row || editStart_.listRow != listRow)
        editStart_ = {column, row, listRow, list->rowTexts(listRow), tlbEditSave->isEnabled()};
    // A character the database would store as "?" is refused, not converted,
    // and the whole edit with it: the cell and Save are as they were before.
    const QString lacking = platform::charactersAnsiLacks(value);
    if (!lacking.isEmpty()) {
        refuseEditorText(*sgEdit, column, row, revertEdit(), lacking);
        return;
    }
    if (ViewName == shell::kRecordView) {
        if (value == TrimmedField(list->cell(target, listRow))) return;
        // A note or title is kept as typed, blanks included.
        list->setCell(target, listRow, editor->cell(column, row));
        tlbEditSave->setEnabled(true);
        pmiListSave->setEnabled(true);
        return;
    }
    if (value == TrimmedField(list->cell(row, listRow))) return;
    const int statusColumn = listStatusColumn();
    if (statusColumn < 0) return;
    const QString status = list->cell(statusColumn, listRow);
    const QChar digit = status.isEmpty() ? QChar(0) : status[0];
    if (!StatusIsChanged(digit)) {
        const QString changed(StatusWithChanged(digit));
        sgEdit->grid()->setCell(1, statusColumn, changed);
        list->setCell(statusColumn, listRow, changed);
    }
    list->setCell(row, listRow, TrimmedField(editor->cell(column, row)));
    UpdateSaveState();
}

// The list row and Save as they were before the edit's first keystroke;
// returns the edited cell's text as the editor shows it then.
QString TfrmMain::revertEdit() {
    platform::StringGrid* list = sgList->grid();
    const int listRow = editStart_.listRow;
    list->setRowTexts(listRow, editStart_.listTexts);
    const QString cell = list->cell(editorTarget(editStart_.row), listRow);
    const int statusColumn = listStatusColumn();
    if (statusColumn >= 0 && statusColumn != editStart_.row)
        sgEdit->grid()->setCell(1, statusColumn, list->cell(statusColumn, listRow));
    tlbEditSave->setEnabled(editStart_.saveEnabled);
    pmiListSave->setEnabled(editStart_.saveEnabled);
    return ViewName == shell::kRecordView ? (cell == QLatin1String(" ") ? QString() : cell)
                                          : TrimmedField(cell);
}

// The list column an editor row stands for; -1 for none.
int TfrmMain::editorTarget(int row) const {
    if (ViewName != shell::kRecordView) return row;
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (node && node->parent()) node = node->parent();
    const QString owner = node ? node->text(0) : QString();
    return owner == shell::kRecordingRoot ? 8 : owner == shell::kLocalRecordingRoot ? 1 : -1;
}

void TfrmMain::sgEditEnter() {
    const int statusColumn = listStatusColumn();
    sgEdit->setEnabled(true);
    // The record lists have no status column: editing starts with a click.
    if (statusColumn < 1) {
        sgEdit->setEditable(false);
        return;
    }
    if (TrimmedField(sgList->grid()->cell(statusColumn, 1)).isEmpty()) {
        sgEdit->setEnabled(false);
        return;
    }
    if (isAvatarRow(sgEdit->grid()->row())) sgEdit->setEditable(false);
}

bool TfrmMain::sgEditSelectCell(int, int row) {
    if (sgEdit->grid()->rowHeight(row) <= 0) return false;
    sgEdit->setEditable(!isAvatarRow(row));
    return true;
}

void TfrmMain::sgEditMouseDown(Qt::MouseButton, int x, int y) {
    if (playerShowing()) return;
    sgEdit->setEditable(true);
    if (!isAvatarRow(sgEdit->grid()->row())) return;
    sgEdit->setEditable(false);
    pmIcons->popup(sgEdit->viewport()->mapToGlobal(QPoint(x, y)));
}

void TfrmMain::pmIconsPopup() {
    const int item = iconItemFor(sgEdit->grid()->cell(1, 0));
    const QList<QAction*> items = pmIcons->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == item);
}

void TfrmMain::Icon00Click(QAction* sender) {
    if (!sender) return;
    SetCardIcon(sender->text().trimmed().toInt() - 1);
}
