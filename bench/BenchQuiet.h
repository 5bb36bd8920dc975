#pragma once
// What a benchmark of a file job needs around it: message boxes answered at
// once, and a settings object kept in a temporary program folder.
#include <QTemporaryDir>

#include "core/ParamL.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"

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
