#pragma once
// Putting the lines of a list cache file into a list grid: the header line is
// skipped, every other line split as comma text into one grid row, with an
// empty field stored as one blank and fields beyond the grid dropped; blank
// lines and rows without a key are left out.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class StringGrid;
}

namespace shell {

// Where a list keeps its key and, for recordings, the file name.
struct ListColumns {
    int key = 0;
    // A recording's file name, stored with the telephone's folder.
    int fileName = -1;
};

// A recording path as the telephone stores it, without the telephone's
// recording folder at its start; sub-folders stay, the player finds the
// file by them. A name that does not start with that folder is unchanged.
QString StripTelephoneFolder(const QString& fileName);
QStringView StripTelephoneFolder(QStringView fileName);

// Fills rows 1 and on of the grid, whose columns are already set, in one
// pass; the grid keeps its header and at least one (empty) data row.
// Answers the rows put in.
int FillListGrid(platform::StringGrid& grid, QStringList&& lines, const ListColumns& columns);
// The same from a list file, read a line at a time so that neither the file
// nor its lines are ever held whole; the grid's previous rows are freed first.
// A file of a header line only leaves the grid as it is and answers 0.
// Throws ListFileError when the file cannot be opened.
// Given `betweenSteps`, the fill runs in steps of about `stepMs` and calls it
// between two with the lines read so far of all the file's lines after its
// header: the grid then holds all its rows, those not yet read empty, and its
// view may repaint. For a list of kRowsMadeAside lines or more, the rows are
// first made off the window thread, which takes its steps meanwhile (none
// read yet) while the grid holds its header row only.
constexpr qint64 kFillStepMs = 50;
constexpr int kRowsMadeAside = 1 << 16;
using FillSteps = std::function<void(int read, int lines)>;
int FillListGridFromFile(platform::StringGrid& grid, const QString& path,
                         const ListColumns& columns, const FillSteps& betweenSteps = {},
                         qint64 stepMs = kFillStepMs);

}  // namespace shell
