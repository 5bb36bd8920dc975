// The import road of the import window: the per-kind imports, which build
// the target table, have the file loaded and converted, the columns matched
// and the grouping chosen, fill the per-row defaults and store the rows.
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include "database/Dbmanage.h"
#include "database/SharedServices.h"
#include "exchange/AddressBookLayouts.h"
#include "exchange/ColumnMatching.h"
#include "exchange/DataManage.h"
#include "exchange/ImportKinds.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "platform/ProgressPacer.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kCards = 2;
constexpr int kStaff = 4;
constexpr int kLocalResources = 6;

}  // namespace

bool TfrmImport::ImportCards(const QString& fileName) {
    return importOfKind(kCards, fileName);
}

bool TfrmImport::ImportStaff(const QString& fileName) {
    return importOfKind(kStaff, fileName);
}

bool TfrmImport::ImportResources(const QString& fileName) {
    return importOfKind(kLocalResources, fileName);
}

bool TfrmImport::importOfKind(int kind, const QString& fileName) {
    if (!FParam || !QFileInfo::exists(fileName)) return false;
    ImportKindColumns columns;
    if (!ImportKindColumnsOf(kind, *FParam, columns)) return false;
    PrepareTargetTable(*sgTemp, columns);
    try {
        sgBuffer->setRowCount(1);
        const ImportReader reader = LoadFile(fileName);
        // A cancel asked for during the reading is not followed by the
        // grouping dialog.
        betweenSteps();
        if (sgBuffer->rowCount() < 2) return false;
        // Address books are text; what was read as a workbook is not converted.
        if (reader == ImportReader::Text) {
            ConvertOutlook();
            ConvertFoxmail();
        }
        if (!HeaderNamesAField(*sgBuffer, *sgTemp)) {
            tellNoKnownField();
            return false;
        }
        if (!MapColumns()) return false;
        // Copying a long file's rows into the target table and filling their
        // defaults take a while each: the windows get their turn after each.
        betweenSteps();
        ApplyImportDefaults(*sgTemp, columns, FGroupId);
        betweenSteps();
        if (!keepLackingCharacters()) {
            hide();
            return false;
        }
        if (StoreRows()) {
            if (unnamedRows_ > 0) tellUnnamedRows();
            return true;
        }
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // Reported below like a failed storing step, which has rolled back.
    }
    // A cancel in the storing step has taken back everything it stored.
    if (cancelRequested_) throw Cancelled{};
    const QString text = QStringLiteral("导入数据失败!");
    const QString reason = DBApp ? DBApp->WriteFaultText() : QString();
    platform::MessageBox(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason,
                         QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
    return true;
}

// Characters the card tables cannot keep would become "?" when stored: the
// user is asked first, with the first few cells shown by their rows. False
// when the user cancels; otherwise those characters are "?" from here on.
bool TfrmImport::keepLackingCharacters() {
    constexpr int kShown = 5;
    const LackingCells lacking = FindLackingCells(*sgTemp, kShown);
    if (lacking.count == 0) return true;
    QString text =
        QStringLiteral("有 %1 个单元格含有无法保存的字符，导入后每个这样的字符将保存为“?”：")
            .arg(lacking.count);
    for (const LackingCells::Cell& cell : lacking.first) {
        // A long cell is shown cut, never inside a character of two units.
        qsizetype cut = 20;
        if (cell.text.size() > cut && cell.text[cut - 1].isHighSurrogate()) --cut;
        const QString shown =
            cell.text.size() > cut ? cell.text.left(cut) + QStringLiteral("…") : cell.text;
        text +=
            QStringLiteral("\n第%1行：%2（“%3”）").arg(cell.row + 1).arg(shown, cell.characters);
    }
    if (lacking.count > qsizetype(lacking.first.size())) text += QStringLiteral("\n……");
    text += QStringLiteral("\n是否继续导入？");
    if (platform::MessageBox(text, QStringLiteral("提示"),
                             platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK)
        return false;
    ReplaceLackingCharacters(*sgTemp);
    betweenSteps();
    return true;
}

// A file whose header names none of the record's fields would store one
// empty card per row: nothing is stored, and the headers found are named.
void TfrmImport::tellNoKnownField() {
    constexpr int kNamed = 8;
    QStringList found;
    for (const QString& header : sgBuffer->rowTexts(0)) {
        const QString name = header.trimmed();
        if (!name.isEmpty()) found.append(QStringLiteral("“%1”").arg(name));
    }
    QString names = found.mid(0, kNamed).join(QStringLiteral("、"));
    if (found.size() > kNamed) names += QStringLiteral("……");
    platform::MessageBox(
        QStringLiteral("导入数据错误:文件的标题行中没有可导入的字段，未导入任何记录。\n"
                       "文件的标题：%1")
            .arg(names),
        QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
}

// Rows that named no group were put somewhere the user did not choose: say so.
void TfrmImport::tellUnnamedRows() {
    platform::MessageBox(QStringLiteral("已导入 %1 条记录。其中 %2 条没有分组，已放入“未命名”组。")
                             .arg(sgTemp->rowCount() - 1)
                             .arg(unnamedRows_),
                         QStringLiteral("完成"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

void TfrmImport::ConvertOutlook() {
    if (FParam) ConvertAddressBook(*sgBuffer, *FParam, FKind, AddressBookLayout::Outlook);
}

void TfrmImport::ConvertFoxmail() {
    if (FParam) ConvertAddressBook(*sgBuffer, *FParam, FKind, AddressBookLayout::Foxmail);
}

TfrmGroupDef& TfrmImport::groupDefWindow() {
    if (frmGroupDef) return *frmGroupDef;
    if (!ownGroupDef_) ownGroupDef_ = new TfrmGroupDef(this);
    return *ownGroupDef_;
}

bool TfrmImport::MapColumns() {
    FFirstGroupCol = sgTemp->colCount();
    TfrmGroupDef& dialog = groupDefWindow();
    dialog.Prepare(sgBuffer->rowTexts(0), GroupingLevelMask(FKind, FLevel), FLevel);
    if (RunGroupDef(dialog) != QDialog::Accepted) {
        hide();
        return false;
    }
    QStringList boxes;
    for (int level = 1; level <= TfrmGroupDef::kLevels; ++level)
        boxes.append(dialog.LevelText(level));
    for (const QString& header : GroupingHeaders(FKind, boxes)) {
        const int col = sgTemp->colCount();
        sgTemp->setColCount(col + 1);
        sgTemp->setCell(col, 0, header);
    }
    prbImport->setMaximum(sgTemp->colCount());
    prbImport->setValue(0);
    MatchColumns(
        *sgBuffer, *sgTemp, [this] { prbImport->setValue(prbImport->value() + 1); },
        [this] { betweenSteps(); });
    return true;
}

bool TfrmImport::StoreRows() {
    TDataManage manage(FParam);
    lblMail->setText(QStringLiteral("处理数据..."));
    prbImport->setMaximum(2 * sgTemp->rowCount());
    prbImport->setValue(0);
    manage.SetKind(FKind);
    unnamedRows_ = 0;
    // A bar repainted per row would cost more than storing the row.
    platform::ProgressPacer pacer(prbImport->maximum());
    int done = 0;
    return StoreImportRows(
        manage, *sgTemp, {FGroupId, FLevel, FFirstGroupCol},
        [this, &pacer, &done] {
            if (!pacer.due(++done)) return;
            prbImport->setValue(done);
            betweenSteps();
        },
        &unnamedRows_);
}
