#pragma once
// A settings ("ini") file: GBK text with CR LF line ends, "[section]" lines
// followed by "key=value" lines. Section and key names match without regard
// to case and the first occurrence wins. Lines this class does not change are
// written back byte for byte.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

class ProfileFile {
public:
    explicit ProfileFile(const QString& path);

    // Creates an empty file (no signature) when none exists; answers whether
    // the file exists afterwards.
    static bool createIfMissing(const QString& path);

    // Reads the whole file. A missing file reads as empty; false when the
    // file exists but cannot be read.
    bool open();

    // A missing key gives the default; a key present with an empty value gives
    // the empty text. The value is trimmed and one pair of enclosing double
    // quotes is removed.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // Replaces the value in place, or adds the key at the end of its section,
    // or adds the section at the end of the file. Takes effect in memory;
    // save() writes it.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the content through SafeSave, so a failed or interrupted save
    // leaves the old file whole and the changes pending. Does nothing when
    // nothing was changed. False when the file cannot be written.
    bool save();

    // Whether the file read held a NUL byte: no settings text does, so the
    // file is damaged (zero-filled by a crash, or not text at all).
    bool HoldsNulBytes() const { return nulBytes_; }

    // Whether the file holds a section of that name.
    bool hasSection(const QString& section) const { return findSection(section) >= 0; }

    const QString& path() const { return path_; }

private:
    struct Line {
        enum Kind { Other, Section, Entry };
        QByteArray raw;  // as stored, without its line end
        Kind kind = Other;
        QString name;   // section or key name, trimmed
        QString value;  // entry value, trimmed and unquoted
    };
    static Line parse(const QByteArray& raw);
    // Index of the section's header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the key's line inside the section starting at `header`, or -1.
    qsizetype findKey(qsizetype header, const QString& key) const;
    // Index just past the last non-blank line of the section at `header`.
    qsizetype sectionEnd(qsizetype header) const;

    QString path_;
    QList<Line> lines_;
    bool changed_ = false;
    bool nulBytes_ = false;
};

}  // namespace platform
