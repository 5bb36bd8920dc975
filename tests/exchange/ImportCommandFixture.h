#pragma once
// The logged-in main window with the real import window and grouping dialog:
// the grouping is confirmed as offered, and counted; the file dialog answers
// from a script.
#include <QPushButton>

#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedFileDialogs.h"

class ImportCommandWindow : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        frmImport = new TfrmImport();
        frmGroupDef = new TfrmGroupDef();
        SetGroupDefRunner([this](TfrmGroupDef& w) {
            ++groupingDialogs;
            w.setResult(QDialog::Rejected);
            w.btnOK->click();
            return w.result();
        });
    }
    void TearDown() override {
        SetGroupDefRunner(nullptr);
        delete frmGroupDef;
        frmGroupDef = nullptr;
        delete frmImport;
        frmImport = nullptr;
        LoggedInWindow::TearDown();
    }

    ScopedScriptedFileDialogs dialogs;
    int groupingDialogs = 0;
};
