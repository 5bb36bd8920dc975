#pragma once
// What a benchmark of a file job needs around it: message boxes answered at
// once, and a settings object kept in a temporary program folder.
#include <QStringList>
#include <QTemporaryDir>

#include "core/ParamL.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"

// Answers every box at once: a success box must not wait for a click.
class SilentMessages : public platform::MessageService {
public:
    int showMessage(const QString&, const QString&, unsigned) override { return platform::IDOK; }
    void beep() override {}
    void terminateApplication() override {}
};

// The settings object reads and writes beside the program: keep that in a
// temporary folder.
inline TParamL& BenchParams() {
    static QTemporaryDir folder;
    static TParamL* p = [] {
        platform::ProgramFolder::setForTesting(folder.path());
        return new TParamL();
    }();
    return *p;
}

// An export table: captions, then cards with names, numbers, addresses and
// a few repeated values; `blankSecondMobile` puts a blank where a second
// mobile number would stand.
inline void FillSampleCards(platform::StringGrid& grid, int dataRows, bool blankSecondMobile) {
    const int columns = grid.colCount();
    for (int c = 0; c < columns; ++c) grid.setCell(c, 0, QStringLiteral("字段%1").arg(c));
    for (int r = 1; r <= dataRows; ++r) {
        const QString n = QString::number(r);
        QStringList row = {"张" + n, QStringLiteral("经理"), "某某公司" + n, "销售部",
                           "1390000" + n};
        if (blankSecondMobile) row.append(" ");
        row += QStringList{"010",
                           "6655" + n,
                           "801",
                           "zhang" + n + "@example.com",
                           "北京市海淀区某路" + n + "号",
                           "100000",
                           "Z",
                           "备注 " + n};
        while (row.size() < columns) row.append(QString::number(r * 31 + row.size()));
        grid.setRowTexts(r, row);
    }
}
