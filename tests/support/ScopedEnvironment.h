#pragma once
// Sets or clears one environment variable for the life of a test and puts
// the old value back afterwards.
#include <QByteArray>
#include <optional>

class ScopedEnvironment {
public:
    // A null value clears the variable.
    ScopedEnvironment(const char* name, std::optional<QByteArray> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};
