#pragma once
// The program's one exception type for failures the user must be told about.
#include <QString>
#include <cstdint>

class AppException {
public:
    AppException(int32_t level, const QString& message) : level(level), message(message) {}

    // Beeps and shows a box by level (1 fatal, 2 error, 3 warning; any other
    // level shows nothing); after a fatal box the application is asked to end.
    // Clears the exception afterwards, so a second Show shows nothing.
    void Show();
    void Clear();

    int32_t level;
    QString message;
};
