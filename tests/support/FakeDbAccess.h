#pragma once
// Serves the built-in access library through counting wrappers, for the
// lifetime of a test. A test can make the library missing or take single
// entry points away, and check that every result table handed out was
// released.
#include <array>
#include <set>
#include <string>

#include "platform/DbAccess.h"

class FakeDbAccess : public platform::DbAccessLoader, public platform::DbAccessLibrary {
public:
    static constexpr int kEntryCount = 18;
    static const std::array<const char*, kEntryCount> kEntryNames;

    FakeDbAccess();
    ~FakeDbAccess() override;
    FakeDbAccess(const FakeDbAccess&) = delete;
    FakeDbAccess& operator=(const FakeDbAccess&) = delete;

    // The library cannot be loaded at all.
    bool libraryMissing = false;
    void removeEntryPoint(const std::string& name) { removed_.insert(name); }

    int calls(const std::string& name) const;
    int totalCalls() const;
    int loads = 0;
    int unloads = 0;
    // Result tables handed out (non-null) and not yet given to FreeResult.
    int tablesOutstanding() const { return tablesOut_ - calls("FreeResult"); }

    platform::DbAccessLibrary* load(const char* name) override;
    void unload(platform::DbAccessLibrary* library) override;
    void* entryPoint(const char* name) const override;

    // Used by the wrappers.
    static FakeDbAccess* active;
    std::array<int, kEntryCount> counts{};
    int tablesOut_ = 0;

private:
    std::set<std::string> removed_;
};
