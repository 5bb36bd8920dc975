#pragma once
// A settings ("ini") file: GBK text with CR LF line ends, "[section]" lines
// followed by "key=value" lines. Section and key names match without regard
// to case and the first occurrence of a key wins, in whichever copy of its
// section it stands. A file an editor saved as UTF-8 (valid UTF-8 holding
// other than ASCII, or with a UTF-8 signature) is read as UTF-8 and written
// back so. Lines this class does not change are written back byte for byte,
// each with its own line end.
// Only a regular file is read or written (a link only when it leads to one);
// nothing is ever created through a link.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

class ProfileFile {
public:
    explicit ProfileFile(const QString& path);

    // Creates an empty file (no signature) when nothing of that name exists,
    // not even a link; answers whether a usable settings file is there
    // afterwards.
    static bool createIfMissing(const QString& path);

    // Why what stands at path cannot be a settings file ("是文件夹", ...);
    // empty for a regular file, a link to one, or nothing at all.
    static QString Oddity(const QString& path);

    // Reads the whole file. A missing file reads as empty; false when the
    // file exists but cannot be read, errorText() then says why.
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
    // Why the last open() or save() failed.
    const QString& errorText() const { return error_; }
    // Whether the file was read as UTF-8, and so is written back as UTF-8.
    bool IsUtf8() const { return utf8_; }

    // Whether the file read held a NUL byte: no settings text does, so the
    // file is damaged (zero-filled by a crash, or not text at all).
    bool HoldsNulBytes() const { return nulBytes_; }

    // Whether the file holds the key in any copy of the section.
    bool hasKey(const QString& section, const QString& key) const {
        return findKeyInSection(section, key) >= 0;
    }

    // Whether the file holds a section of that name.
    bool hasSection(const QString& section) const { return findSection(section) >= 0; }

    const QString& path() const { return path_; }

private:
    struct Line {
        enum Kind { Other, Section, Entry };
        QByteArray raw;  // as stored, without its line end
        QByteArray end;  // the line end as stored; empty for a last line without one
        Kind kind = Other;
        QString name;   // section or key name, trimmed
        QString value;  // entry value, trimmed and unquoted
    };
    Line parse(const QByteArray& raw) const;
    // A line this object adds: in the file's encoding, ended as the file's
    // first line is (CR LF in a new file).
    Line newLine(const QString& text) const;
    QByteArray newLineEnd() const;
    QByteArray encode(const QString& text) const;
    // Index of the section's first header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the key's line inside the section starting at `header`, or -1.
    qsizetype findKey(qsizetype header, const QString& key) const;
    // Index of the key's first line in any copy of the section, or -1.
    qsizetype findKeyInSection(const QString& section, const QString& key) const;
    // Index just past the last non-blank line of the section at `header`.
    qsizetype sectionEnd(qsizetype header) const;

    QString path_;
    QList<Line> lines_;
    bool changed_ = false;
    bool nulBytes_ = false;
    bool utf8_ = false;
    bool signature_ = false;  // read with a UTF-8 signature, written with one
    QString error_;
};

}  // namespace platform
