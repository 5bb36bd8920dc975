#pragma once
// Small helpers the fuzz targets share.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// A folder of the fuzz run's own, on a memory file system where there is one.
QString fuzzFolder();
// The input as bytes.
inline QByteArray inputBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
// Writes bytes to a file of the fuzz folder; answers its path.
QString fuzzFile(const QString& name, const QByteArray& bytes);
// A Qt application object for the targets whose code asks for one.
void ensureApplication();
