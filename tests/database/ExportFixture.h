#pragma once
// A user database copied from the template in a temporary program folder,
// with a recorder of the export progress.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ExportProgress.h"
#include "support/DbFixture.h"

class RecordedProgress : public ExportProgress {
public:
    void ProgressStart(int maximum) override { calls.append(QString("start %1").arg(maximum)); }
    void ProgressStep() override { calls.append("step"); }
    void ProgressReset() override { calls.append("reset"); }
    QStringList calls;
};

// Every result table an export receives must be released (DbFixture checks).
class ExportFixture : public DbFixture {
protected:
    ExportFixture() : db(std::make_unique<TDBApp>(path)) {}
    void TearDown() override {
        db.reset();
        DbFixture::TearDown();
    }

    // The fields of line n of the list, read back by the comma-text rule.
    static QStringList fieldsOf(const QStringList& list, int n) {
        return n < list.size() ? SplitCommaText(list[n]) : QStringList();
    }

    std::unique_ptr<TDBApp> db;
    RecordedProgress progress;
    ScopedExportProgress progressScope{&progress};
    QStringList list;
};
