#include "exchange/ImportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>
#include <stdexcept>
#include <vector>

#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
#include "exchange/ExcelAccess.h"
#include "platform/AnsiText.h"
#include "platform/BusyWindow.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';
constexpr QChar kTab = u'\t';

const QString kRefusal = QStringLiteral("导入数据错误:");
const QString kZipRefused =
    QStringLiteral("不支持 .xlsx 工作簿，请另存为 .xls 或 CSV 文件后再导入。");
const QString kNotText = QStringLiteral("文件不是文本文件。");
const QString kTooLarge = QStringLiteral("文件超出导入限制。");
const QString kEmptyFile = QStringLiteral("文件是空的，没有可导入的记录。");
// The bytes read, and the records split, between two turns of the windows.
constexpr qint64 kBytesPerTurn = 1 << 20;
constexpr qsizetype kRecordsPerTurn = 8192;
const QString kWebPage =
    QStringLiteral("该文件是网页格式，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。");
const QString kXmlSpreadsheet =
    QStringLiteral("该文件是XML电子表格，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。");

void refuse(const QString& reason) {
    platform::MessageBox(kRefusal + reason, QStringLiteral("错误"),
                         platform::MB_OK | platform::MB_ICONERROR);
}

void resetBuffer(platform::StringGrid& buffer) {
    buffer.setRowCount(1);
    buffer.clearRow(0);
}

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}
// The control characters that separate fields; the blank does not.
bool isControl(QChar c) {
    return unsigned(c.unicode()) - 1u < 31u;
}

// Eight bytes or four UTF-16 units at once, for the scans over a whole file.
std::uint64_t loadWord(const void* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
constexpr std::uint64_t kHighBits8 = 0x8080808080808080u;
// Nonzero when one of the eight bytes is below 0x20.
std::uint64_t byteBelowBlank(std::uint64_t word) {
    return (word - 0x2020202020202020u) & ~word & kHighBits8;
}
// Nonzero when one of the four units is below 0x20.
std::uint64_t unitBelowBlank(std::uint64_t word) {
    return (word - 0x0020002000200020u) & ~word & 0x8000800080008000u;
}

// Where a field read as it stands ends: at a comma, a control character
// (line ends included) or the end. Most characters lie above the comma, so
// only those at or below it are looked at one by one.
qsizetype plainFieldEnd(const QChar* chars, qsizetype at, qsizetype size) {
    const auto ends = [](QChar c) { return isControl(c) || c == kComma; };
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(short(u','));
    const __m128i zero = _mm_setzero_si128();
    while (at + 8 <= size) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        const unsigned low =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, comma), zero)));
        if (!low) {
            at += 8;
            continue;
        }
        at += __builtin_ctz(low) / 2;
        if (ends(chars[at])) return at;
        ++at;
    }
#endif
    while (at < size && !ends(chars[at])) ++at;
    return at;
}

// ----------------------------------------------------------- records

// One record's fields as views: a field read as it stands points into the
// text read, a quoted field (whose quotes and line breaks change it) into a
// reused scratch. Reading a field allocates nothing of its own.
struct RecordFields {
    QString scratch;

    void clear() {
        scratch.resize(0);  // keeps the room for the next record
        pieces_.clear();
    }
    qsizetype size() const { return qsizetype(pieces_.size()); }
    QStringView field(qsizetype k) const {
        const Piece& piece = pieces_[std::size_t(k)];
        if (piece.text) return QStringView(piece.text, piece.size);
        return QStringView(scratch).sliced(piece.from, piece.size);
    }
    void addView(QStringView view) { pieces_.push_back({view.data(), 0, view.size()}); }
    // The scratch from `from` to its end is the field.
    void addScratch(qsizetype from) { pieces_.push_back({nullptr, from, scratch.size() - from}); }
    void addEmpty() { pieces_.push_back({nullptr, 0, 0}); }
    // True when no field holds a character.
    bool allEmpty() const {
        for (const Piece& piece : pieces_)
            if (piece.size) return false;
        return true;
    }

private:
    struct Piece {
        const QChar* text;  // null: in the scratch, from `from`
        qsizetype from;
        qsizetype size;
    };
    std::vector<Piece> pieces_;
};

// Reads the text one record at a time. A record ends at a line break
// outside quotes; a quoted field may run over line ends, each break (CR LF,
// CR or LF) becoming one blank, but only when it is well formed: its closing
// quote stands before a comma or a line end, and the record has no more
// fields than the header. Otherwise, as for a quote still open at the end of
// the text, the record is its first line alone, read by the line rules, so a
// stray quote never swallows the lines after it.
class CsvReader {
public:
    // With the tab as separator each tab ends one field, so an empty field
    // between two tabs stays one; commas and blanks are then the field's own.
    explicit CsvReader(QStringView text, qsizetype maxFields = 0, QChar separator = kComma)
        : text_(text), maxFields_(maxFields), separator_(separator) {}
    bool atEnd() const { return pos_ >= text_.size(); }

    // The next record's fields; blank is set when the record holds nothing but
    // blanks and control characters.
    void next(RecordFields& fields, bool& blank) {
        const qsizetype start = pos_;
        bool closed = true;
        spanned_ = false;
        illFormed_ = false;
        readRecord(text_, pos_, true, closed, fields);
        const bool tooWide = maxFields_ > 0 && fields.size() > maxFields_;
        if (!closed || (spanned_ && (illFormed_ || tooWide))) {
            const qsizetype end = lineEnd(start);
            qsizetype at = 0;
            readRecord(text_.mid(start, end - start), at, false, closed, fields);
            pos_ = end;
        }
        skipLineBreak();
        // A record with a comma, a quote or a field's character is not blank.
        blank = fields.allEmpty() && isBlank(text_.mid(start, pos_ - start));
    }

    // The fields of one line, read as a record that cannot run on.
    static QStringList splitLine(QStringView line, QChar separator = kComma) {
        qsizetype at = 0;
        bool closed = true;
        RecordFields fields;
        CsvReader(line, 0, separator).readRecord(line, at, false, closed, fields);
        QStringList list;
        list.reserve(fields.size());
        for (qsizetype k = 0; k < fields.size(); ++k) list.append(fields.field(k).toString());
        return list;
    }

private:
    qsizetype lineEnd(qsizetype from) const {
        while (from < text_.size() && !isLineBreak(text_[from])) ++from;
        return from;
    }
    void skipLineBreak() {
        if (pos_ < text_.size() && text_[pos_] == u'\r') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
    }
    static bool isBlank(QStringView record) {
        for (QChar c : record)
            if (c.unicode() > 32) return false;
        return true;
    }

    static bool endsRecord(QStringView text, qsizetype at, bool multiLine) {
        return at >= text.size() || (multiLine && isLineBreak(text[at]));
    }
    static qsizetype skipControls(QStringView text, qsizetype at, bool multiLine) {
        while (at < text.size() && isControl(text[at]) && !(multiLine && isLineBreak(text[at])))
            ++at;
        return at;
    }

    // One record from `at` into `fields`; `closed` turns false when a quote
    // runs to the end of a multi-line text, in which case the fields are not
    // to be used.
    void readRecord(QStringView text, qsizetype& at, bool multiLine, bool& closed,
                    RecordFields& fields) {
        if (separator_ == kTab) return readTabRecord(text, at, multiLine, closed, fields);
        fields.clear();
        at = skipControls(text, at, multiLine);
        if (endsRecord(text, at, multiLine)) return;
        const QChar* chars = text.data();
        const qsizetype size = text.size();
        for (;;) {
            if (chars[at] == kQuote) {
                if (!addQuotedField(text, at, multiLine, closed, fields,
                                    [](qsizetype afterQuote) { return afterQuote; }))
                    return;
            } else {
                const qsizetype start = at;
                at = plainFieldEnd(chars, at, size);
                fields.addView(trimmed(text.sliced(start, at - start)));
            }
            at = skipControls(text, at, multiLine);
            if (endsRecord(text, at, multiLine)) break;
            if (chars[at] != kComma) continue;  // text right after a field opens the next one
            at = skipControls(text, at + 1, multiLine);
            if (endsRecord(text, at, multiLine)) {
                fields.addEmpty();  // a final comma adds an empty field
                break;
            }
        }
    }

    // One record of a tab-separated text: every tab ends a field, empty or
    // not, and a final tab adds an empty one; a field opening with a double
    // quote runs to its closing quote as in comma text, and what follows that
    // quote up to the tab is the field's too.
    void readTabRecord(QStringView text, qsizetype& at, bool multiLine, bool& closed,
                       RecordFields& fields) {
        fields.clear();
        if (endsRecord(text, at, multiLine)) return;
        const auto fieldEnd = [&text, multiLine](qsizetype from) {
            while (from < text.size() && text[from] != kTab && !endsRecord(text, from, multiLine))
                ++from;
            return from;
        };
        for (;;) {
            if (text[at] == kQuote) {
                if (!addQuotedField(text, at, multiLine, closed, fields, fieldEnd)) return;
            } else {
                const qsizetype start = at;
                at = fieldEnd(at);
                fields.addView(trimmed(text.sliced(start, at - start)));
            }
            if (endsRecord(text, at, multiLine)) break;
            ++at;  // the tab
            if (endsRecord(text, at, multiLine)) {
                fields.addEmpty();  // a final tab adds an empty field
                break;
            }
        }
    }

    // Adds the field opening with a quote at `at`, with what follows its
    // closing quote up to restEnd(past the quote): comma text has none, tab
    // text keeps it up to the tab. False, with `closed` false, when the quote
    // runs to the end of a multi-line text.
    template <class RestEnd>
    bool addQuotedField(QStringView text, qsizetype& at, bool multiLine, bool& closed,
                        RecordFields& fields, const RestEnd& restEnd) {
        const qsizetype from = fields.scratch.size();
        if (!readQuoted(text, at, multiLine, fields.scratch)) {
            closed = false;
            return false;
        }
        const qsizetype rest = at;
        at = restEnd(at);
        fields.scratch.append(text.sliced(rest, at - rest));
        trimFrom(fields.scratch, from);
        fields.addScratch(from);
        return true;
    }

    // From the opening quote to past the closing one, the field's text
    // appended to `field`. Without a closing quote, a single line's field runs
    // to its end; a multi-line text answers false.
    bool readQuoted(QStringView text, qsizetype& at, bool multiLine, QString& field) {
        const qsizetype opening = at;
        if (multiLine && knownUnclosed(text, opening)) return false;
        ++at;
        for (;;) {
            const qsizetype quote = text.indexOf(kQuote, at);
            const qsizetype end = quote < 0 ? text.size() : quote;
            appendJoined(field, text.mid(at, end - at));
            if (quote < 0) {
                at = text.size();
                if (multiLine && (unclosedFrom_ < 0 || opening < unclosedFrom_))
                    unclosedFrom_ = opening;
                return !multiLine;
            }
            if (quote + 1 < text.size() && text[quote + 1] == kQuote) {
                field.append(kQuote);
                at = quote + 2;
            } else {
                at = quote + 1;
                if (multiLine && spansLines(text, opening, at)) {
                    spanned_ = true;
                    if (!endsRecord(text, at, true) && text[at] != separator_) illFormed_ = true;
                }
                return true;
            }
        }
    }

    static QStringView trimmed(QStringView text) {
        qsizetype from = 0;
        qsizetype to = text.size();
        while (from < to && text[from].unicode() <= 32) ++from;
        while (to > from && text[to - 1].unicode() <= 32) --to;
        return text.mid(from, to - from);
    }
    // Trims the blanks and controls around the field that starts at `from`.
    static void trimFrom(QString& text, qsizetype from) {
        qsizetype end = text.size();
        while (end > from && text.at(end - 1).unicode() <= 32) --end;
        text.truncate(end);
        qsizetype lead = 0;
        while (from + lead < end && text.at(from + lead).unicode() <= 32) ++lead;
        if (lead > 0) text.remove(from, lead);
    }

    static bool spansLines(QStringView text, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (isLineBreak(text[i])) return true;
        return false;
    }

    // Once a quote was found open to the end of the text, every later quote
    // run was taken in pairs by that scan; a quote opened after it then closes
    // only inside its own run, which spares a scan to the end per record.
    bool knownUnclosed(QStringView text, qsizetype opening) const {
        if (unclosedFrom_ < 0 || opening <= unclosedFrom_) return false;
        qsizetype run = 0;
        while (opening + 1 + run < text.size() && text[opening + 1 + run] == kQuote) ++run;
        return run % 2 == 0;
    }

    // Appends the part, each line break in it (CR LF, CR or LF) as one blank.
    static void appendJoined(QString& field, QStringView part) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (!isLineBreak(part[i])) continue;
            field.append(part.mid(from, i - from)).append(u' ');
            if (part[i] == u'\r' && i + 1 < part.size() && part[i + 1] == u'\n') ++i;
            from = i + 1;
        }
        field.append(part.mid(from));
    }

    QStringView text_;
    qsizetype maxFields_ = 0;  // 0: no limit
    QChar separator_;
    qsizetype pos_ = 0;
    qsizetype unclosedFrom_ = -1;
    bool spanned_ = false;    // the record's quoted fields ran over a line end
    bool illFormed_ = false;  // such a field's closing quote had text after it
};

// The byte structure of UTF-8: lead bytes followed by their continuation
// bytes. Cheap, and false at the first byte that breaks it, which in a GBK
// file is usually its first Chinese character; the decoder still has the last word.
bool mayBeUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        const int more = b < 0x80   ? 0
                         : b < 0xC2 ? -1
                         : b < 0xE0 ? 1
                         : b < 0xF0 ? 2
                         : b < 0xF5 ? 3
                                    : -1;
        if (more < 0 || i + more >= n) return false;
        for (int k = 1; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += 1 + more;
    }
    return true;
}

bool hasHighByte(const QByteArray& bytes) {
    for (char ch : bytes)
        if (uchar(ch) >= 0x80) return true;
    return false;
}

// Text as the database will hold it: through GBK, so characters it lacks
// become "?" here and not later.
QString throughAnsi(const QString& text) {
    return platform::fromAnsi(platform::toAnsi(text));
}

// ----------------------------------------------------------- content

bool hasByteOrderMark16(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// A control byte that text does not use: below the blank, apart from the
// tab and the line ends.
bool isStrayControl(uint code) {
    return code < 0x20 && code != '\t' && code != '\n' && code != '\r';
}

bool hasBinarySignature(const QByteArray& bytes) {
    static const QByteArray signatures[] = {QByteArray("\x89PNG\r\n\x1A\n", 8),
                                            QByteArray("GIF87a"),
                                            QByteArray("GIF89a"),
                                            QByteArray("\xFF\xD8\xFF", 3),
                                            QByteArray("\x7F"
                                                       "ELF",
                                                       4),
                                            QByteArray("%PDF-"),
                                            QByteArray("\x1F\x8B", 2),
                                            QByteArray("7z\xBC\xAF\x27\x1C", 6),
                                            QByteArray("Rar!\x1A\x07", 6)};
    for (const QByteArray& signature : signatures)
        if (bytes.startsWith(signature)) return true;
    return false;
}

// Byte sequences that GBK (with the four-byte forms of GB18030) cannot read.
qsizetype invalidAnsiSequences(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < n;) {
        if (i + 8 <= n && !(loadWord(p + i) & kHighBits8)) {
            i += 8;
            continue;
        }
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b == 0x80 || b == 0xFF || i + 1 >= n) {
            ++invalid, ++i;
        } else if (p[i + 1] >= 0x40 && p[i + 1] <= 0xFE && p[i + 1] != 0x7F) {
            i += 2;
        } else if (i + 3 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39 && p[i + 2] >= 0x81 &&
                   p[i + 2] <= 0xFE && p[i + 3] >= 0x30 && p[i + 3] <= 0x39) {
            i += 4;
        } else {
            ++invalid, ++i;
        }
    }
    return invalid;
}

// Binary by the file as a whole, so that a stray byte in a field of a text
// file does not lose all of it: a known signature; NULs in more than one
// byte of 32 (UTF-16 without its mark has them in every other byte) or other
// control bytes in more than one of ten; or one byte in 50 unreadable as GBK
// in bytes that are not UTF-8 either.
bool looksBinary(const QByteArray& bytes) {
    if (hasBinarySignature(bytes)) return true;
    qsizetype nuls = 0;
    qsizetype controls = 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (i + 8 <= size && !byteBelowBlank(loadWord(p + i))) {
            i += 8;
            continue;
        }
        const uchar b = p[i++];
        if (b >= 0x20) continue;
        nuls += b == 0;
        controls += isStrayControl(b);
    }
    if (nuls >= 2 && nuls * 32 > size) return true;
    if (controls >= 8 && controls * 10 > size) return true;
    if (!hasHighByte(bytes) || mayBeUtf8(bytes)) return false;
    const qsizetype invalid = invalidAnsiSequences(bytes);
    return invalid >= 3 && invalid * 50 > size;
}

// A text file's stray control characters are dropped from the fields holding
// them. Answers the lines left: each line break (CR LF, CR or LF) ends one,
// and text after the last break makes one more.
qsizetype dropStrayControls(QString& text) {
    // Most files hold none: their lines are counted in a scan of the
    // characters below the blank alone.
    const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    qsizetype lines = 0;
    bool stray = false;
    for (qsizetype i = 0; i < size && !stray;) {
        if (i + 4 <= size && !unitBelowBlank(loadWord(units + i))) {
            i += 4;
            continue;
        }
        const char16_t c = units[i];
        if (c < 0x20) {
            stray = isStrayControl(c);
            lines += c == u'\r' || (c == u'\n' && (i == 0 || units[i - 1] != u'\r'));
        }
        ++i;
    }
    if (stray) {
        QChar* const begin = text.data();
        const QChar* const end = begin + text.size();
        QChar* out = begin;
        lines = 0;
        char16_t previous = 0;
        for (const QChar* p = begin; p < end; ++p) {
            const char16_t c = p->unicode();
            if (c < 0x20) {
                if (isStrayControl(c)) continue;
                lines += c == u'\r' || (c == u'\n' && previous != u'\r');
            }
            previous = c;
            *out++ = c;
        }
        text.truncate(out - begin);
    }
    if (!text.isEmpty() && !isLineBreak(text.back())) ++lines;
    return lines;
}

// Enough of a file's start to tell web pages and workbooks by.
constexpr qint64 kSniffedBytes = 4096;

// A web page or XML table, as systems export them under a workbook's name:
// after a byte-order mark and blanks, the text opens with "<".
bool isMarkup(const QByteArray& head) {
    for (QChar c : DecodeImportText(head)) {
        if (c.unicode() <= 32 || c == QChar(0xFEFF)) continue;
        return c == u'<';
    }
    return false;
}

// A workbook saved as "XML Spreadsheet": its root element is Workbook in the
// spreadsheet namespace, where a web page's is html.
bool isXmlSpreadsheet(const QByteArray& head) {
    const QString text = DecodeImportText(head);
    return text.contains(u"urn:schemas-microsoft-com:office:spreadsheet") ||
           text.contains(u"<Workbook") || text.contains(u"<ss:Workbook");
}

QStringView firstLine(QStringView text) {
    qsizetype end = 0;
    while (end < text.size() && !isLineBreak(text[end])) ++end;
    return text.left(end);
}

// A header line split by tabs (more of them than commas) makes the file
// tab-separated, as mail clients export their address books.
QChar separatorOf(QStringView text) {
    const QStringView header = firstLine(text);
    return header.count(kTab) > header.count(kComma) ? kTab : kComma;
}

// The header's columns: in a tab-separated file one per tab-separated field,
// otherwise counted by the plain comma-text rules (a caption holding a blank
// counts twice).
qsizetype headerColumns(QStringView text) {
    if (separatorOf(text) == kTab) return CsvReader::splitLine(firstLine(text), kTab).size();
    return SplitCommaText(firstLine(text)).size();
}

// The records as the buffer keeps its rows: per row one text of exactly its
// cells and, for each of the header's columns, where the cell ends. An empty
// field is kept as one blank; fields past the header's columns are dropped.
class BufferRows {
public:
    // lines: the text's line count, which no count of records exceeds; the
    // rows' room is taken once rather than grown record by record.
    BufferRows(qsizetype columns, qsizetype lines) : columns_(columns) {
        texts_.reserve(std::size_t(lines));
        ends_.reserve(std::size_t(lines) * std::size_t(columns));
    }
    qsizetype size() const { return qsizetype(texts_.size()); }

    // False when a field is too long.
    bool add(const RecordFields& fields) {
        const qsizetype kept = qMin(fields.size(), columns_);
        qsizetype length = 0;
        for (qsizetype k = 0; k < fields.size(); ++k) {
            const qsizetype size = fields.field(k).size();
            if (size > kImportMaxFieldChars) return false;
            if (k < kept) length += qMax<qsizetype>(size, 1);
        }
        QString text(length, Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype k = 0; k < kept; ++k) {
            const QStringView field = fields.field(k);
            if (field.isEmpty()) {
                *out++ = u' ';
            } else {
                std::copy_n(field.data(), field.size(), out);
                out += field.size();
            }
            ends_.push_back(std::uint32_t(out - text.constData()));
        }
        ends_.insert(ends_.end(), std::size_t(columns_ - kept), std::uint32_t(length));
        texts_.push_back(std::move(text));
        return true;
    }

    void moveInto(platform::StringGrid& buffer) {
        for (std::size_t r = 0; r < texts_.size(); ++r)
            buffer.setRowText(
                int(r), std::move(texts_[r]),
                std::span(ends_).subspan(r * std::size_t(columns_), std::size_t(columns_)));
    }

private:
    qsizetype columns_;
    std::vector<QString> texts_;
    std::vector<std::uint32_t> ends_;
};

// Reads the records into the buffer; false when a field is too long.
bool fillBuffer(QStringView text, qsizetype lines, platform::StringGrid& buffer,
                const std::function<void()>& turn) {
    const qsizetype columns = qMax<qsizetype>(1, headerColumns(text));
    CsvReader reader(text, columns, separatorOf(text));
    BufferRows rows(columns, lines);
    RecordFields fields;
    while (!reader.atEnd()) {
        bool blank = false;
        reader.next(fields, blank);
        if (blank) fields.clear();
        if (!rows.add(fields)) return false;
        if (rows.size() % kRecordsPerTurn == 0) turn();
    }
    if (rows.size() < 2) return true;
    platform::StringGrid::UpdateScope scope(buffer);
    buffer.setColCount(int(columns));
    buffer.setRowCount(int(rows.size()));
    rows.moveInto(buffer);
    return true;
}

}  // namespace

// ----------------------------------------------------------- public

QStringList SplitCsvFields(QStringView line) {
    return CsvReader::splitLine(throughAnsi(line.toString()));
}

QString SplitCsvLine(QStringView line) {
    return JoinCommaText(SplitCsvFields(line));
}

QString DecodeImportText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    if (hasHighByte(bytes) && mayBeUtf8(bytes)) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) return text;
    }
    return platform::fromGb18030(bytes);
}

void ApplyHeaderAliases(platform::StringGrid& buffer, const TParamL& param) {
    const QStringList header = buffer.rowTexts(0);
    const struct {
        const char16_t* name;
        const QString& caption;
    } aliases[] = {{u"邮编", param.BusinessCardLabel.PostCode},
                   {u"分机", param.BusinessCardLabel.Extension1},
                   {u"邮件", param.BusinessCardLabel.Email},
                   {u"区号", param.BusinessCardLabel.PhoneAreaCode},
                   {u"电话2", param.BusinessCardLabel.AnotherPhone},
                   {u"业务", param.StaffCardLabel.Business},
                   // The captions the card and staff exports head these columns with.
                   {u"头像", param.BusinessCardLabel.IconId},
                   {u"序列号", param.StaffCardLabel.Order}};
    int found[std::size(aliases)];
    for (size_t i = 0; i < std::size(aliases); ++i)
        found[i] = IndexOfLabel(header, QString::fromUtf16(aliases[i].name));
    for (size_t i = 0; i < std::size(aliases); ++i)
        if (found[i] >= 0) buffer.setCell(found[i], 0, aliases[i].caption);
}

bool LoadCsvFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                 const std::function<void()>& betweenSteps) {
    resetBuffer(buffer);
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    if (info.size() > kImportMaxFileSize) return refuse(kTooLarge), false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the import file cannot be read");
    const auto turn = [&betweenSteps] {
        if (betweenSteps)
            betweenSteps();
        else
            platform::BusyWindow::TakeEvents();
    };
    // Read in pieces, the windows getting their turn between them.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.size()));
    for (;;) {
        const QByteArray piece = file.read(kBytesPerTurn);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return refuse(QStringLiteral("读取文件出错：") + file.errorString()), false;
            break;
        }
        bytes.append(piece);
        turn();
    }
    if (!hasByteOrderMark16(bytes) && looksBinary(bytes)) return refuse(kNotText), false;
    QString text = DecodeImportText(bytes);
    turn();
    // Characters GBK lacks stay as read: the import asks about them before
    // anything is stored.
    const qsizetype lines = dropStrayControls(text);
    if (lines > kImportMaxLines) return refuse(kTooLarge), false;
    if (headerColumns(text) > kImportMaxHeaderFields || !fillBuffer(text, lines, buffer, turn)) {
        resetBuffer(buffer);
        return refuse(kTooLarge), false;
    }
    if (buffer.rowCount() >= 2) ApplyHeaderAliases(buffer, param);
    return true;
}

void LoadExcelFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                   QProgressBar* bar, const std::function<void()>& betweenSteps) {
    if (!QFileInfo::exists(path)) return;
    TExcel excel(path, bar, true);
    excel.BetweenSteps = betweenSteps;
    try {
        QStringList names;
        excel.GetSheetNames(names);
        if (names.isEmpty()) return;
        // Sheet1, else the first sheet the user sees: a hidden one before it
        // holds settings, not the records.
        QString sheet = names.first();
        if (names.contains(QStringLiteral("Sheet1$"))) {
            sheet = QStringLiteral("Sheet1$");
        } else {
            const auto shown =
                std::find_if(names.cbegin(), names.cend(),
                             [&excel](const QString& n) { return !excel.IsSheetHidden(n); });
            if (shown != names.cend()) sheet = *shown;
        }
        excel.ReadSheet(path, sheet, &buffer);
        if (buffer.rowCount() >= 1) ApplyHeaderAliases(buffer, param);
    } catch (const std::exception&) {
        platform::MessageBox(kRefusal, QStringLiteral("错误"),
                             platform::MB_OK | platform::MB_ICONERROR);
    }
}

ImportReader LoadImportFile(const QString& path, platform::StringGrid& buffer, const TParamL& param,
                            QProgressBar* bar, const std::function<void()>& betweenSteps) {
    resetBuffer(buffer);
    const QFileInfo info(path);
    if (!info.isFile()) return ImportReader::None;
    if (info.size() > kImportMaxFileSize) return refuse(kTooLarge), ImportReader::None;
    const bool namedXls = info.suffix().compare(u"xls", Qt::CaseInsensitive) == 0;
    // A workbook of no bytes holds no sheet to read rows from.
    if (namedXls && info.size() == 0) return refuse(kEmptyFile), ImportReader::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the import file cannot be read");
    const QByteArray head = file.read(kSniffedBytes);
    file.close();
    if (namedXls && isMarkup(head)) {
        platform::MessageBox(isXmlSpreadsheet(head) ? kXmlSpreadsheet : kWebPage,
                             QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
        return ImportReader::None;
    }
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        LoadExcelFile(path, buffer, param, bar, betweenSteps);
        return ImportReader::Workbook;
    }
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return refuse(kZipRefused), ImportReader::None;
    return LoadCsvFile(path, buffer, param, betweenSteps) ? ImportReader::Text : ImportReader::None;
}
