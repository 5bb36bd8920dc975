#pragma once
// The statements of the card and staff search and of the record search,
// built from what the user typed. Every typed text enters the statement as an
// SQL text literal with its quotes doubled ("%" and "_" keep their LIKE
// meaning); numbers enter only after they were parsed as numbers.
#include <QString>

namespace shell {

// Cards for the range "名片管理", staff for "内部通讯"; empty for any other
// range. Every searched column reads NULL as empty text, so the inverted
// search finds exactly the rows the plain one does not.
QString CardSearchStatement(const QString& keyword1, const QString& keyword2, const QString& range,
                            bool inverted);

// What the record search bar holds, trimmed; start and stop as
// "yyyy-MM-dd HH:mm", both excluded from the window.
struct RecordSearchInput {
    QString id;
    QString phone;
    QString name;
    QString fileName;
    QString note;
    QString duration;    // whole seconds
    QString comparison;  // ">", "<" or "="
    QString start;
    QString stop;
    bool inverted = false;
};

// The statement for the tree root searched ("通话记录", "通话录音管理" or
// "本地录音管理") and, for a search from a category node, the category's id
// (empty for a search from the root). Empty, so that no query runs, for any
// other root or category, and where the duration takes part but is not a
// whole number or the comparison is not one of the three.
QString RecordSearchStatement(const QString& root, const QString& category,
                              const RecordSearchInput& input);

}  // namespace shell
