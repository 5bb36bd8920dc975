#pragma once
// What the three import kinds differ in: the target table each builds (the
// caption sequence of its record, one column per record field) and the
// columns whose cells an imported row must not take from the file.
#include <QString>
#include <QStringList>
#include <vector>

class TParamL;

namespace platform {
class StringGrid;
}

struct ImportKindColumns {
    int columns = 0;     // record fields, captioned or not
    QStringList header;  // the captions, in the order of the kind's list lines
    // Positions of the key captions in the header; -1 where the kind has no such rule.
    int icon = -1;
    int name = -1;
    int group = -1;
    int id = -1;
    int areaCode = -1;
    int order = -1;
    int status = -1;
};

// The layout of import kind 2 (cards), 4 (staff) or 6 (local information).
// False when the kind is another one or a key caption cannot be found in the
// caption sequence (a caption holding a blank, a comma or a quote splits it).
bool ImportKindColumnsOf(int kind, const TParamL& param, ImportKindColumns& out);

// Lays the target table out for a new import: the header row and one empty
// data row, `columns` columns.
void PrepareTargetTable(platform::StringGrid& target, const ImportKindColumns& kind);

// The defaults of every data row: icon "0" and name
// "未命名" where blank, area code given its leading "0" (a lone "0" empties
// it), the target group, no id (the database gives one), the row's place in
// the file as order from 0, and the status digit of a new row.
void ApplyImportDefaults(platform::StringGrid& target, const ImportKindColumns& kind,
                         const QString& groupId);

// The data cells of the target table holding characters the card tables
// cannot keep (GBK lacks them; stored, each becomes "?"): how many, and the
// first `shown` of them with their rows and those characters.
struct LackingCells {
    struct Cell {
        int row = 0;  // the target's row: the file's record, its header being row 0
        QString text;
        QString characters;
    };
    qsizetype count = 0;
    std::vector<Cell> first;
};
LackingCells FindLackingCells(const platform::StringGrid& target, int shown);
// Writes each such character of the data cells as "?", as the tables will hold it.
void ReplaceLackingCharacters(platform::StringGrid& target);
