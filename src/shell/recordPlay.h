#pragma once
// The recording player.
#include <QDialog>

class TRecordPlayer : public QDialog {
    Q_OBJECT
public:
    explicit TRecordPlayer(QWidget* owner = nullptr);
};

extern TRecordPlayer* RecordPlayer;
