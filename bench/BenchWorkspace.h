#pragma once
// A main window logged in as "bench" on a user database seeded by the given
// statements (through the database object, so texts are stored as GBK),
// shown at its design size.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

struct BenchWorkspace {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> window;

    explicit BenchWorkspace(const QStringList& seed) {
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        ParamL->SetUserName(QStringLiteral("bench"));
        window->OpenUserWorkspace();
        for (const QString& sql : seed) DBApp->Exec(sql);
        window->resize(1308, 723);
        window->show();
    }
    ~BenchWorkspace() {
        window.reset();
        frmMain = nullptr;
    }
};
