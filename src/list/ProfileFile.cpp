/*
 * Holds an INI file as a list of lines grouped into sections, so that single values can change
 * while the rest goes back as it was read. parse() cuts the bytes into lines that refer to them by
 * offset and indexes sections and keys by folded name. Reads look up a key through these maps and
 * interpret the line's text on the spot. Writes put new text into a separate store, deletions only
 * mark a line, and both set a dirty flag. Flush() joins the remaining lines in order and does
 * nothing while that flag is clear.
 */
#include "ProfileFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Longer values are cut to this many bytes when read; the line itself keeps its full text and is
// written back whole.
constexpr qsizetype kMaxValueLength = 2047;

// Each line remembers its own ending, so a file with mixed endings is written back unchanged. None
// belongs to a last line that stops at the end of the file.
enum class Eol : quint8
{
    None,
    Lf,
    Cr,
    CrLf
};
enum class Kind : quint8
{
    Other,
    Blank,
    Key,
    Header
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end && isBlank(v[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(v[end - 1])) {
        --end;
    }
    return v.sliced(begin, end - begin);
}

// Names match without regard to ASCII case; bytes above 0x7F are left alone
// so that multi-byte characters are never altered.
void foldInto(QByteArrayView v, std::string& out)
{
    // The caller's buffer is reused, so repeated lookups seldom allocate.
    out.resize(static_cast<size_t>(v.size()));
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        out[static_cast<size_t>(i)] =
            (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
}

// The is_transparent mark, with std::equal_to<>, lets find() take a string_view without building a
// std::string first.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

template <typename T> using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// One line of the file without its ending. Copies are cheap because the text lives elsewhere, in
// the bytes read or in the store.
struct Line
{
    qsizetype offset = 0; // into the bytes read from disk, unless `own` is set
    qsizetype length = 0;
    int own = -1;           // index into the store of rewritten and new lines
    int nextDuplicate = -1; // next line of the section with the same folded key
    Eol eol = Eol::CrLf;
    Kind kind = Kind::Other;
    bool deleted = false;
};

// Positions in Section::lines. Reads, writes and deletions work on `first`; `last` is where
// indexKey() hooks on the next duplicate.
struct KeyLines
{
    int first;
    int last;
};

// A section's lines up to its last non-blank one, then its trailing blank
// lines apart, so that a key added to the section lands before them without
// moving anything else.
struct Section
{
    std::vector<Line> lines; // the header line first, except in the preamble
    std::vector<Line> tail;
    // Keyed by folded name. The positions stay valid because lines are only appended after parsing
    // and a deleted line keeps its place.
    NameMap<KeyLines> keys;
};

QByteArrayView eolBytes(Eol eol)
{
    switch (eol) {
    case Eol::Lf:
        return "\n";
    case Eol::Cr:
        return "\r";
    case Eol::CrLf:
        return "\r\n";
    case Eol::None:
        break;
    }
    return {};
}

// Sets sectionName for a header only. A '[' with no ']' after it is no header, so "[x=1" falls
// through and counts as a key line.
Kind classify(QByteArrayView text, QByteArrayView* sectionName)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i == text.size()) {
        return Kind::Blank;
    }
    if (text[i] == '[') {
        // The last ']' closes the name: "[a]b] c" names the section "a]b", and what follows is
        // ignored.
        const qsizetype close = text.lastIndexOf(']');
        if (close > i) {
            *sectionName = trimmed(text.sliced(i + 1, close - i - 1));
            return Kind::Header;
        }
    }
    // This must come before the search for '=', or the comment ";a=1" would become a key.
    if (text[i] == ';') {
        return Kind::Other;
    }
    return text.indexOf('=') >= 0 ? Kind::Key : Kind::Other;
}

// Needs a line that holds '=', which Kind::Key guarantees. The first one splits, so "a=b=c" has
// the key "a".
QByteArrayView keyOf(QByteArrayView text)
{
    return trimmed(text.first(text.indexOf('=')));
}

// Blanks outside the quotes go and those inside stay: k = " x " gives x with a blank on both
// sides. One matching pair is removed, and the size test keeps a lone quote as it is.
QByteArrayView valueOf(QByteArrayView text)
{
    QByteArrayView value = trimmed(text.sliced(text.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return value.first(std::min(value.size(), kMaxValueLength));
}

} // namespace

struct ProfileFile::Impl
{
    QString path;
    QByteArray bytes;
    // Slots are never removed, since Line::own refers to them by position.
    std::vector<QByteArray> store;
    std::vector<Section> sections; // [0] holds the lines before the first header
    NameMap<int> sectionIndex;     // first section of each folded name
    bool readFailed = false;
    bool dirty = false;
    // Shared buffer for the folded name of the current lookup. The next lookup overwrites it,
    // const reads included, so one object must not be used by two threads at once.
    mutable std::string scratch;

    // The view holds until the line's slot in the store gets other text.
    QByteArrayView text(const Line& line) const
    {
        if (line.own >= 0) {
            return store[static_cast<size_t>(line.own)];
        }
        return QByteArrayView(bytes).sliced(line.offset, line.length);
    }

    // The first rewrite moves a line from the file's bytes to a new slot, and later ones reuse
    // that slot. The length must follow, because Flush() sizes its buffer by it.
    void setText(Line& line, QByteArray text)
    {
        line.length = text.size();
        if (line.own >= 0) {
            store[static_cast<size_t>(line.own)] = std::move(text);
        } else {
            line.own = static_cast<int>(store.size());
            store.push_back(std::move(text));
        }
    }

    void parse();
    void indexKey(Section& section, int lineIndex);
    static void splitTail(Section& section);

    Section* findSection(QByteArrayView name)
    {
        const int index = sectionOf(name);
        return index < 0 ? nullptr : &sections[static_cast<size_t>(index)];
    }
    const Section* findSection(QByteArrayView name) const
    {
        const int index = sectionOf(name);
        return index < 0 ? nullptr : &sections[static_cast<size_t>(index)];
    }
    // Returns -1 for an unknown name. Index 0, the lines before the first header, is never in the
    // map and so is never found.
    int sectionOf(QByteArrayView name) const
    {
        foldInto(trimmed(name), scratch);
        const auto it = sectionIndex.find(std::string_view(scratch));
        return it == sectionIndex.end() ? -1 : it->second;
    }

    const Line* findKey(const Section& section, QByteArrayView key) const
    {
        foldInto(trimmed(key), scratch);
        const auto it = section.keys.find(std::string_view(scratch));
        return it == section.keys.end() ? nullptr
                                        : &section.lines[static_cast<size_t>(it->second.first)];
    }

    // The tail comes after the other lines, so it is asked first. Null means that the last section
    // has no lines, as with an empty file.
    Line* lastLineOfFile()
    {
        Section& last = sections.back();
        if (!last.tail.empty()) {
            return &last.tail.back();
        }
        return last.lines.empty() ? nullptr : &last.lines.back();
    }

    Line newLine(QByteArray text, Kind kind)
    {
        Line line;
        line.kind = kind;
        line.eol = Eol::CrLf;
        setText(line, std::move(text));
        return line;
    }
};

void ProfileFile::Impl::indexKey(Section& section, int lineIndex)
{
    foldInto(keyOf(text(section.lines[static_cast<size_t>(lineIndex)])), scratch);
    const auto [it, inserted] = section.keys.try_emplace(scratch, KeyLines{lineIndex, lineIndex});
    if (!inserted) {
        section.lines[static_cast<size_t>(it->second.last)].nextDuplicate = lineIndex;
        it->second.last = lineIndex;
    }
}

void ProfileFile::Impl::splitTail(Section& section)
{
    size_t keep = section.lines.size();
    // The first line always stays, so a header is never moved. Header, key, blank, blank gives two
    // lines and a tail of two.
    while (keep > 1 && section.lines[keep - 1].kind == Kind::Blank) {
        --keep;
    }
    section.tail.assign(section.lines.begin() + static_cast<std::ptrdiff_t>(keep),
                        section.lines.end());
    section.lines.resize(keep);
}

void ProfileFile::Impl::parse()
{
    // The section for lines before any header always exists, which keeps sections.back() valid
    // even for an empty file.
    sections.emplace_back();
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        Line line;
        line.offset = pos;
        line.length = end - pos;
        // A file that ends with a line break never gets here for an extra empty line, because the
        // outer loop stops first.
        if (end == size) {
            line.eol = Eol::None;
            pos = end;
        } else if (data[end] == '\n') {
            line.eol = Eol::Lf;
            pos = end + 1;
        } else if (end + 1 < size && data[end + 1] == '\n') {
            line.eol = Eol::CrLf;
            pos = end + 2;
        } else {
            line.eol = Eol::Cr;
            pos = end + 1;
        }

        QByteArrayView name;
        line.kind = classify(text(line), &name);
        if (line.kind == Kind::Header) {
            // The section before is complete now. Its key positions survive the split, since only
            // blank lines leave the end.
            splitTail(sections.back());
            foldInto(name, scratch);
            // The size is the index of the section added next. With a repeated name the first one
            // keeps the entry; lines of the later one stay in the file but lookups do not reach
            // them.
            sectionIndex.try_emplace(scratch, static_cast<int>(sections.size()));
            sections.emplace_back();
        }
        Section& section = sections.back();
        section.lines.push_back(line);
        // Keys before the first header belong to no section and are not indexed.
        if (line.kind == Kind::Key && sections.size() > 1) {
            indexKey(section, static_cast<int>(section.lines.size()) - 1);
        }
    }
    // No header follows the last section, so its tail is split off here.
    splitTail(sections.back());
}

// A missing file counts as empty and can be created by Flush(). A file that exists but cannot be
// read also looks empty, but is marked so that Flush() refuses to replace it.
ProfileFile::ProfileFile(const QString& path) : d(new Impl)
{
    d->path = path;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        d->bytes = file.readAll();
        // A read that broke off halfway is dropped whole, so that no partial content is taken for
        // the file.
        if (file.error() != QFileDevice::NoError) {
            d->bytes.clear();
            d->readFailed = true;
        }
    } else if (QFileInfo::exists(path)) {
        // Writing would replace content that could not be seen.
        d->readFailed = true;
    }
    d->parse();
}

ProfileFile::~ProfileFile()
{
    delete d;
}

QString ProfileFile::Path() const
{
    return d->path;
}

QByteArray ProfileFile::ReadString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue) const
{
    const Section* s = d->findSection(section);
    const Line* line = s ? d->findKey(*s, key) : nullptr;
    // The default stands in for a missing key only; "k=" gives an empty value.
    return line ? valueOf(d->text(*line)).toByteArray() : defaultValue;
}

int ProfileFile::ReadInteger(const QByteArray& section, const QByteArray& key,
                             int defaultValue) const
{
    int value = 0;
    // A missing key yields an empty text, which does not parse, so missing and malformed values
    // both end in the default.
    return ParseProfileInteger(ReadString(section, key, QByteArray()), &value) ? value
                                                                               : defaultValue;
}

bool ProfileFile::ReadBool(const QByteArray& section, const QByteArray& key,
                           bool defaultValue) const
{
    // Any number but 0 is true, while a word such as "yes" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QList<QByteArray> ProfileFile::ReadSectionKeys(const QByteArray& section) const
{
    QList<QByteArray> keys;
    const Section* s = d->findSection(section);
    if (!s) {
        return keys;
    }
    keys.reserve(static_cast<qsizetype>(s->keys.size()));
    // Walking the lines instead of the map keeps file order and spelling, and lists a repeated key
    // once per line.
    for (const Line& line : s->lines) {
        if (line.kind == Kind::Key && !line.deleted) {
            keys.append(keyOf(d->text(line)).toByteArray());
        }
    }
    return keys;
}

void ProfileFile::WriteString(const QByteArray& section, const QByteArray& key,
                              const QByteArray& value)
{
    Section* s = d->findSection(section);
    if (!s) {
        // A last line without an ending needs one now, or the new header would be glued to it.
        if (Line* last = d->lastLineOfFile(); last && last->eol == Eol::None) {
            last->eol = Eol::CrLf;
        }
        // The index gets the folded name, while the header line below keeps the caller's spelling.
        foldInto(trimmed(section), d->scratch);
        d->sectionIndex.try_emplace(d->scratch, static_cast<int>(d->sections.size()));
        d->sections.emplace_back();
        s = &d->sections.back();
        QByteArray header;
        header.reserve(section.size() + 2);
        header.append('[').append(section).append(']');
        s->lines.push_back(d->newLine(std::move(header), Kind::Header));
    }

    // The folded key must stay in scratch until it is added to the map at the end; newLine() and
    // setText() leave the buffer alone.
    foldInto(trimmed(key), d->scratch);
    if (const auto it = s->keys.find(std::string_view(d->scratch)); it != s->keys.end()) {
        Line& line = s->lines[static_cast<size_t>(it->second.first)];
        const QByteArrayView old = d->text(line);
        const qsizetype valueStart = old.indexOf('=') + 1;
        // Compares the raw text after '=', blanks and quotes included. An equal value leaves the
        // file clean, so Flush() has nothing to write.
        if (old.sliced(valueStart) == QByteArrayView(value)) {
            return;
        }
        QByteArray updated;
        updated.reserve(valueStart + value.size());
        // All up to '=' is kept: writing "b" over "Host = a" gives "Host =b".
        updated.append(old.first(valueStart)).append(value);
        d->setText(line, std::move(updated));
        d->dirty = true;
        return;
    }

    // With a tail, another line already follows and the ending is there. Without one, this may be
    // the last line of the file.
    if (s->tail.empty() && !s->lines.empty() && s->lines.back().eol == Eol::None) {
        s->lines.back().eol = Eol::CrLf;
    }
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append('=').append(value);
    s->lines.push_back(d->newLine(std::move(text), Kind::Key));
    const int lineIndex = static_cast<int>(s->lines.size()) - 1;
    s->keys.try_emplace(d->scratch, KeyLines{lineIndex, lineIndex});
    d->dirty = true;
}

void ProfileFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void ProfileFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value)
{
    WriteString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void ProfileFile::DeleteKey(const QByteArray& section, const QByteArray& key)
{
    Section* s = d->findSection(section);
    if (!s) {
        return;
    }
    foldInto(trimmed(key), d->scratch);
    const auto it = s->keys.find(std::string_view(d->scratch));
    if (it == s->keys.end()) {
        return;
    }
    Line& line = s->lines[static_cast<size_t>(it->second.first)];
    // The line is marked and not erased, because the map and nextDuplicate hold positions that
    // would shift.
    line.deleted = true;
    if (line.own >= 0) {
        d->store[static_cast<size_t>(line.own)] = QByteArray();
    }
    // A second line of the same key, if the file has one, is what reads see now.
    if (line.nextDuplicate >= 0) {
        it->second.first = line.nextDuplicate;
    } else {
        s->keys.erase(it);
    }
    d->dirty = true;
}

void ProfileFile::Flush()
{
    if (!d->dirty) {
        return;
    }
    const auto fail = [this] {
        const QString full = QDir::toNativeSeparators(QFileInfo(d->path).absoluteFilePath());
        throw std::runtime_error("Unable to write to " + full.toLocal8Bit().toStdString());
    };
    // Checked before the file is opened for writing, so content that could not be read is left
    // untouched.
    if (d->readFailed) {
        fail();
    }

    qsizetype total = 0;
    for (const Section& section : d->sections) {
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                // Two bytes cover the longest ending, so the reserved size is never too small.
                total += line.deleted ? 0 : line.length + 2;
            }
        }
    }
    QByteArray out;
    out.reserve(total);
    for (const Section& section : d->sections) {
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                if (!line.deleted) {
                    out.append(d->text(line)).append(eolBytes(line.eol));
                }
            }
        }
    }

    // QSaveFile fills a temporary file that commit() puts in place of the old one. The fallback
    // writes straight to the file where no temporary one can be created.
    QSaveFile file(d->path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        fail();
    }
    // Reached only on success, so after a failure the changes are still pending and Flush() can be
    // tried again.
    d->dirty = false;
}

// Leading blanks are skipped, trailing ones make the text invalid. *value is set only on success,
// and a null pointer just checks the text.
bool ParseProfileInteger(const QByteArray& text, int* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    if (i == n) {
        return false;
    }

    // Stays -1 for decimal, else the position after the prefix: "$1F", "x1F" and "0x1F" all read
    // as 31.
    qsizetype digits = -1;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        digits = i + 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        digits = i + 2;
    }
    if (digits >= 0) {
        if (digits == n) {
            return false;
        }
        std::uint64_t v = 0;
        for (qsizetype j = digits; j < n; ++j) {
            const char c = text[j];
            int h;
            if (c >= '0' && c <= '9') {
                h = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                h = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                h = c - 'A' + 10;
            } else {
                return false;
            }
            v = v * 16 + static_cast<std::uint64_t>(h);
            // Testing after each digit keeps the 64-bit sum from overflowing, however long the
            // text is.
            if (v > 0xFFFFFFFFu) {
                return false;
            }
        }
        if (value) {
            *value = static_cast<int>(static_cast<std::uint32_t>(v));
        }
        return true;
    }

    // A sign goes with decimal only; "-$1" fails at the '$'.
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) {
        return false;
    }
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        // The limit is one above the largest int, so that -2147483648 passes; the test after the
        // loop refuses the same number without a minus.
        if (v > std::int64_t{2147483648}) {
            return false;
        }
    }
    if (!negative && v > std::int64_t{2147483647}) {
        return false;
    }
    if (value) {
        *value = static_cast<int>(negative ? -v : v);
    }
    return true;
}
