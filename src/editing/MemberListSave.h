#pragma once
// Storing an edited member list (the cards of a card group, the staff of a
// department, the entries of a local-information category) back into its
// table and rewriting the container's cache file from the grid. The three
// kinds share one algorithm; what differs lives in one table per kind.
#include <QString>
#include <functional>

class TDBApp;
class TParamL;

namespace platform {
class StringGrid;
}

enum class MemberListKind { Cards, Staff, LocalResources };

struct MemberListSaveResult {
    // Every caption of the kind was found in its caption sequence; when not,
    // nothing at all was changed.
    bool located = false;
    // Rows whose insert or update failed; they keep their modified bit.
    int failedRows = 0;
    // The cache file was written; fileError names it when it was not.
    bool fileWritten = false;
    QString fileError;

    bool ok() const { return located && failedRows == 0 && fileWritten; }
};

// Saves the grid's rows into the container `ownerId` and writes the lines of
// the grid to `cacheFile`. Cards and staff store every data row, renumbered by
// grid position; local information stores only rows with the modified bit and
// keeps their order. All rows are stored in one transaction; a row that fails
// rolls back only itself. `step` is called once per row written to the file.
MemberListSaveResult SaveMemberList(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                    MemberListKind kind, const QString& ownerId,
                                    const QString& cacheFile,
                                    const std::function<void()>& step = {});
// Saves search hits, rows of several containers: each row keeps its own
// container id and order, only the rows with the modified bit are stored,
// and no cache file is written (the caller has the containers' files made
// again from the database).
MemberListSaveResult SaveFoundMembers(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                      MemberListKind kind);
