#pragma once
// The player converts a Speex recording off the window thread: a test that
// needs the WAV lets the window thread run until the conversion has ended.
#include <QTest>

#include "shell/recordPlay.h"

inline bool WaitForConversion(const TRecordPlayer* player) {
    return QTest::qWaitFor([player] { return !player->IsConverting(); }, 120000);
}
