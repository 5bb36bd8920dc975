#pragma once
// The statements of the recording picker: the fixed filter queries and the
// two queries a search builds from what the user typed.
#include <QString>

namespace picker {

// What the record search dialog hands over. Keywords arrive trimmed, dates
// as "yyyy-MM-dd" and times as "HH:mm"; range is "已接", "已拨", "未接",
// "所有" or "本地".
struct SearchInput {
    QString keyword1;
    QString keyword2;
    bool inverted = false;
    bool dated = false;
    QString range;
    QString stopTime;
    QString startTime;
    QString stopDate;
    QString startDate;
};

// The voice query (call recordings joined with their calls) and the
// voice-message query; an empty text runs no query.
struct Queries {
    QString voice;
    QString leaveWord;
};

// Every typed text goes in as an SQL text literal, so no input changes the
// statement's structure. The inverted search finds exactly the rows the
// plain one does not, within the range.
Queries BuildSearch(const SearchInput& input);

// The list shown when the picker opens: every recording, newest first.
Queries AllRecordings();
// The filter buttons: all, by direction (0 answered, 1 dialled, 2 missed),
// and voice messages only.
Queries AllFilter();
Queries DirectionFilter(int direction);
Queries LocalFilter();

}  // namespace picker
