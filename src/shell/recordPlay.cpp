#include "shell/recordPlay.h"

TRecordPlayer* RecordPlayer = nullptr;

TRecordPlayer::TRecordPlayer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("RecordPlayer"));
}
