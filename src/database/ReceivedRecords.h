#pragma once
// A receive from the telephone is stored whole or not at all: the received
// database is first cut down to the recordings that arrived, then its voice
// messages and calls with their recording flags (or its cards with their
// initials) go into the user's database in one transaction. The calls alone
// may go in before, without recordings: that merge finds them stored.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDBApp;

// Cuts the received database, open as received, down to the recordings
// whose remote paths fetched lists; with no list, to no recordings at all.
// False when it could not be done whole (nothing of it is kept then).
bool ReconcileReceived(TDBApp& received, const std::optional<QStringList>& fetched,
                       const std::function<void()>& step = {});

// Which part of a merge failed; nothing of any part is kept then.
enum class ReceivedMerge { Stored, LeaveWordsFailed, CallsFailed };

// The voice messages and the calls with their recordings of the file at
// received go into user together, or none of them does.
ReceivedMerge MergeReceivedRecords(TDBApp& user, const QString& received);

// The calls of the file at received go into user as calls without
// recordings, before anything says they are in; the merge above adds their
// recordings afterwards. False when none could be stored.
bool StoreReceivedCalls(TDBApp& user, const QString& received);

// The user's cards and directory become the received ones, each with its
// pinyin initials, in one transaction; false when nothing changed.
bool StoreReceivedCards(TDBApp& user, const QString& received, const QStringList& tables);

// A whole receive of records as a login finishes it: the reconcile on the
// file at received, then the merge into user.
bool StoreReceivedRecords(TDBApp& user, const QString& received,
                          const std::optional<QStringList>& fetched);

// The lines of a list file (GBK, CR LF) without the empty ones; nothing when
// it cannot be read.
std::optional<QStringList> ReadListLines(const QString& path);
