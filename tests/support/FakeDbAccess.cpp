/*
 * Every entry point handed out is an instance of counted<Index>. It adds one to counts[Index] on
 * the active fake, looks up the real function of the same name in platform::sqliteDbAccess(), and
 * calls it. A non-null pointer result counts as a result table handed out. DbOpen records the
 * handles it opens and DbClose forgets them, so the destructor can close any left over. The
 * wrappers always act on the fake constructed last.
 */
#include "support/FakeDbAccess.h"

#include <cstring>
#include <numeric>
#include <tuple>

FakeDbAccess* FakeDbAccess::active = nullptr;

// The order must match the indices in wrappers. counted treats index 0 as DbOpen and index 1 as
// DbClose.
const std::array<const char*, FakeDbAccess::kEntryCount> FakeDbAccess::kEntryNames = {
    "DbOpen",          "DbClose",          "FreeResult",   "GetRecordsCount", "GetRecordsById",
    "GetRecordsByVal", "GetRecordsBySQL",  "InsertRecord", "InsertRecordEx",  "UpdateRecord",
    "UpdateRecordEx",  "DeleteRecordById", "SqlExec",      "BatchInsert",     "ForEachRecordBySQL",
    "AttachFile",      "InTransaction",    "LastErrorCode"};

namespace {

// Connections opened through the active fake and not closed: it closes them
// when it goes, as a test whose library lacks DbClose cannot.
std::set<int> openHandles;

template <int Index, typename R, typename... Args>
R counted(Args... args) {
    FakeDbAccess& fake = *FakeDbAccess::active;
    ++fake.counts[Index];
    auto real = reinterpret_cast<R (*)(Args...)>(
        platform::sqliteDbAccess().entryPoint(FakeDbAccess::kEntryNames[Index]));
    if constexpr (std::is_same_v<R, void>) {
        real(args...);
        // DbClose's only argument is the handle, which is removed from the set.
        if constexpr (Index == 1) openHandles.erase(args...);
    } else {
        R result = real(args...);
        if constexpr (std::is_pointer_v<R>)
            if (result) ++fake.tablesOut_;
        if constexpr (Index == 0) {
            // DbOpen's second argument points to where the new handle is written. A null pointer
            // or a zero handle is not recorded.
            const int* handle = std::get<1>(std::tuple(args...));
            if (handle && *handle) openHandles.insert(*handle);
        }
        return result;
    }
}

template <int Index, typename R, typename... Args>
void* wrap(R (*)(Args...)) {
    return reinterpret_cast<void*>(&counted<Index, R, Args...>);
}

namespace db = platform::dbaccess;

// Position i holds the wrapper for kEntryNames[i].
void* const wrappers[] = {
    wrap<0>(db::DbOpenFn{}),
    wrap<1>(db::DbCloseFn{}),
    wrap<2>(db::FreeResultFn{}),
    wrap<3>(db::GetRecordsCountFn{}),
    wrap<4>(db::GetRecordsByIdFn{}),
    wrap<5>(db::GetRecordsByValFn{}),
    wrap<6>(db::GetRecordsBySQLFn{}),
    wrap<7>(db::InsertRecordFn{}),
    wrap<8>(db::InsertRecordExFn{}),
    wrap<9>(db::UpdateRecordFn{}),
    wrap<10>(db::UpdateRecordExFn{}),
    wrap<11>(db::DeleteRecordByIdFn{}),
    wrap<12>(db::SqlExecFn{}),
    wrap<13>(db::BatchInsertFn{}),
    wrap<14>(db::ForEachRecordBySQLFn{}),
    wrap<15>(db::AttachFileFn{}),
    wrap<16>(db::InTransactionFn{}),
    wrap<17>(db::LastErrorCodeFn{}),
};

}  // namespace

FakeDbAccess::FakeDbAccess() {
    active = this;
    platform::setDbAccessLoader(this);
}

FakeDbAccess::~FakeDbAccess() {
    // Leftover handles are closed through the real library, so these closes are not counted.
    const auto close =
        reinterpret_cast<db::DbCloseFn>(platform::sqliteDbAccess().entryPoint("DbClose"));
    for (int handle : openHandles) close(handle);
    openHandles.clear();
    platform::setDbAccessLoader(nullptr);
    active = nullptr;
}

// A name that is not an entry gives 0.
int FakeDbAccess::calls(const std::string& name) const {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryNames[i]) return counts[i];
    return 0;
}

int FakeDbAccess::totalCalls() const {
    return std::accumulate(counts.begin(), counts.end(), 0);
}

platform::DbAccessLibrary* FakeDbAccess::load(const char* name) {
    // Returns null when the library is marked missing or for any other library name. Each
    // successful load adds one to loads.
    if (libraryMissing || std::strcmp(name, platform::kDbAccessLibraryName) != 0) return nullptr;
    ++loads;
    return this;
}

void FakeDbAccess::unload(platform::DbAccessLibrary*) {
    ++unloads;
}

void* FakeDbAccess::entryPoint(const char* name) const {
    // A removed name returns null even though it is known, as a library without that entry would.
    if (removed_.count(name)) return nullptr;
    for (int i = 0; i < kEntryCount; ++i)
        if (std::strcmp(name, kEntryNames[i]) == 0) return wrappers[i];
    return nullptr;
}
