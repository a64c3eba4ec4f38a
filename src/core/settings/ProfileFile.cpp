#include "ProfileFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr qsizetype kMaxValueLength = 2047;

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

// Names match without regard to ASCII case; bytes above 0x7F are left alone,
// so a multi-byte character is never altered (a Big5 trailing byte in A-Z is
// still folded: names here are MAC texts and fixed ASCII words).
char foldByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

quint32 nameHash(QByteArrayView name)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const char c : name) {
        h ^= static_cast<unsigned char>(foldByte(c));
        h *= 1099511628211ull;
    }
    return static_cast<quint32>(h ^ (h >> 32));
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldByte(a[i]) != foldByte(b[i])) {
            return false;
        }
    }
    return true;
}

// Open addressing over entry numbers (lines or sections) whose names live
// elsewhere: one flat array, no allocation per name.
class NameIndex
{
public:
    template <typename NameOf>
    qsizetype find(QByteArrayView name, quint32 hash, NameOf nameOf) const
    {
        if (m_slots.empty()) {
            return -1;
        }
        for (size_t i = home(hash);; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.entry == kEmpty) {
                return -1;
            }
            if (slot.entry >= 0 && slot.hash == hash && sameName(nameOf(slot.entry), name)) {
                return static_cast<qsizetype>(i);
            }
        }
    }

    void prefetch(quint32 hash) const
    {
#if defined(__GNUC__)
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[home(hash)]);
        }
#else
        Q_UNUSED(hash);
#endif
    }

    int entryAt(qsizetype slot) const
    {
        return m_slots[static_cast<size_t>(slot)].entry;
    }
    void setEntryAt(qsizetype slot, int entry)
    {
        m_slots[static_cast<size_t>(slot)].entry = entry;
    }
    void removeAt(qsizetype slot)
    {
        m_slots[static_cast<size_t>(slot)].entry = kRemoved;
    }

    // Only on an empty index.
    void reserve(size_t count)
    {
        m_bits = 4;
        while ((size_t{1} << m_bits) < count * 2) {
            ++m_bits;
        }
        m_slots.assign(size_t{1} << m_bits, Slot{0, kEmpty});
        m_used = 0;
    }

    // The name must not be in the index yet.
    void insert(int entry, quint32 hash)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            grow();
        }
        size_t i = home(hash);
        while (m_slots[i].entry >= 0) {
            i = (i + 1) & mask();
        }
        if (m_slots[i].entry == kEmpty) {
            ++m_used;
        }
        m_slots[i] = Slot{hash, entry};
    }

private:
    static constexpr int kEmpty = -1;
    static constexpr int kRemoved = -2;
    struct Slot
    {
        quint32 hash;
        int entry;
    };

    size_t mask() const
    {
        return m_slots.size() - 1;
    }
    size_t home(quint32 hash) const
    {
        return static_cast<size_t>((hash * 2654435769u) >> (32 - m_bits));
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_bits = old.empty() ? 4 : m_bits + 1;
        m_slots.assign(size_t{1} << m_bits, Slot{0, kEmpty});
        m_used = 0;
        for (const Slot& slot : old) {
            if (slot.entry >= 0) {
                insert(slot.entry, slot.hash);
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0; // slots taken, removed ones included
    int m_bits = 0;
};

// Lines are many: kept small, with 32-bit offsets (larger files are not read).
struct Line
{
    int offset = 0; // into the bytes read from disk, unless `own` is set
    int length = 0;
    int own = -1;           // index into the store of rewritten and new lines
    int nextDuplicate = -1; // next line of the section with the same key
    int lastDuplicate = -1; // on the first line of a key: the last such line
    Eol eol = Eol::CrLf;
    Kind kind = Kind::Other;
    bool deleted = false;
    bool shadowed = false; // an earlier line has the same key: reads never see this one
};

// A section's lines up to where a new key goes, and the lines after that
// point apart, so that adding a key moves nothing else.
struct Section
{
    std::vector<Line> lines; // the header line first, except in the preamble
    std::vector<Line> tail;
    NameIndex keys;
    // The line last found. The load and the save look keys up in the order
    // of their lines, so the next line is tried before the index: a probe of
    // the index is a cache miss once the file is large.
    mutable int hint = -1;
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

Kind classify(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i == text.size()) {
        return Kind::Blank;
    }
    if (text[i] == '[' && text.lastIndexOf(']') > i) {
        return Kind::Header;
    }
    if (text[i] == ';') {
        return Kind::Other;
    }
    return text.indexOf('=') >= 0 ? Kind::Key : Kind::Other;
}

QByteArrayView sectionNameOf(QByteArrayView header)
{
    const qsizetype open = header.indexOf('[');
    return trimmed(header.sliced(open + 1, header.lastIndexOf(']') - open - 1));
}

QByteArrayView keyOf(QByteArrayView text)
{
    return trimmed(text.first(text.indexOf('=')));
}

QByteArrayView valueOf(QByteArrayView text)
{
    QByteArrayView value = trimmed(text.sliced(text.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return value.first(std::min(value.size(), kMaxValueLength));
}

bool parseInteger(QByteArrayView text, int* value);

} // namespace

struct ProfileFile::Impl
{
    QString path;
    QByteArray bytes;
    std::vector<QByteArray> store;
    std::vector<Section> sections; // [0] holds the lines before the first header
    NameIndex sectionIndex;        // the first section of each name
    bool readFailed = false;
    bool dirty = false;

    QByteArrayView text(const Line& line) const
    {
        if (line.own >= 0) {
            return store[static_cast<size_t>(line.own)];
        }
        return QByteArrayView(bytes).sliced(line.offset, line.length);
    }

    void setText(Line& line, QByteArray text)
    {
        if (line.own >= 0) {
            store[static_cast<size_t>(line.own)] = std::move(text);
        } else {
            line.own = static_cast<int>(store.size());
            store.push_back(std::move(text));
        }
    }

    Line newLine(QByteArray text, Kind kind)
    {
        Line line;
        line.kind = kind;
        line.eol = Eol::CrLf;
        setText(line, std::move(text));
        return line;
    }

    auto sectionNames() const
    {
        return [this](int index) {
            return sectionNameOf(text(sections[static_cast<size_t>(index)].lines.front()));
        };
    }
    auto keyNames(const Section& section) const
    {
        return [this, &section](int index) {
            return keyOf(text(section.lines[static_cast<size_t>(index)]));
        };
    }

    int sectionOf(QByteArrayView name) const
    {
        name = trimmed(name);
        const qsizetype slot = sectionIndex.find(name, nameHash(name), sectionNames());
        return slot < 0 ? -1 : sectionIndex.entryAt(slot);
    }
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

    qsizetype keySlot(const Section& section, QByteArrayView key) const
    {
        key = trimmed(key);
        return section.keys.find(key, nameHash(key), keyNames(section));
    }
    int lineOf(const Section& section, QByteArrayView key) const
    {
        key = trimmed(key);
        const size_t next = static_cast<size_t>(section.hint + 1);
        if (next < section.lines.size()) {
            const Line& line = section.lines[next];
            // Only the first line of a key is what the index would give.
            if (line.kind == Kind::Key && !line.deleted && !line.shadowed &&
                sameName(keyOf(text(line)), key)) {
                section.hint = static_cast<int>(next);
                return section.hint;
            }
        }
        const qsizetype slot = section.keys.find(key, nameHash(key), keyNames(section));
        if (slot < 0) {
            return -1;
        }
        section.hint = section.keys.entryAt(slot);
        return section.hint;
    }
    const Line* findKey(const Section& section, QByteArrayView key) const
    {
        const int index = lineOf(section, key);
        return index < 0 ? nullptr : &section.lines[static_cast<size_t>(index)];
    }

    void addSection(QByteArray header)
    {
        const int index = static_cast<int>(sections.size());
        sections.emplace_back();
        sections.back().lines.push_back(newLine(std::move(header), Kind::Header));
        const QByteArrayView name = sectionNameOf(text(sections.back().lines.front()));
        sectionIndex.insert(index, nameHash(name));
    }

    void indexKey(Section& section, int lineIndex, quint32 hash);
    void parse();
    void finishSection(Section& section);
    static void splitTail(Section& section);

    Line* lastLineOfFile()
    {
        Section& last = sections.back();
        if (!last.tail.empty()) {
            return &last.tail.back();
        }
        return last.lines.empty() ? nullptr : &last.lines.back();
    }
};

void ProfileFile::Impl::indexKey(Section& section, int lineIndex, quint32 hash)
{
    const QByteArrayView key = keyOf(text(section.lines[static_cast<size_t>(lineIndex)]));
    const qsizetype slot = section.keys.find(key, hash, keyNames(section));
    if (slot < 0) {
        section.keys.insert(lineIndex, hash);
        return;
    }
    Line& first = section.lines[static_cast<size_t>(section.keys.entryAt(slot))];
    Line& last =
        first.lastDuplicate >= 0 ? section.lines[static_cast<size_t>(first.lastDuplicate)] : first;
    last.nextDuplicate = lineIndex;
    first.lastDuplicate = lineIndex;
    section.lines[static_cast<size_t>(lineIndex)].shadowed = true;
}

void ProfileFile::Impl::splitTail(Section& section)
{
    // New keys go after the last key line, so that comments and blank lines
    // that close the section stay where they are; a section without keys
    // takes them after its last non-blank line.
    size_t keep = section.lines.size();
    bool hasKeys = false;
    for (size_t i = keep; i > 1; --i) {
        if (section.lines[i - 1].kind == Kind::Key) {
            hasKeys = true;
            keep = i;
            break;
        }
    }
    if (!hasKeys) {
        while (keep > 1 && section.lines[keep - 1].kind == Kind::Blank) {
            --keep;
        }
    }
    section.tail.assign(section.lines.begin() + static_cast<std::ptrdiff_t>(keep),
                        section.lines.end());
    section.lines.resize(keep);
}

void ProfileFile::Impl::parse()
{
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
        line.offset = static_cast<int>(pos);
        line.length = static_cast<int>(end - pos);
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

        line.kind = classify(text(line));
        if (line.kind == Kind::Header) {
            finishSection(sections.back());
            const int index = static_cast<int>(sections.size());
            sections.emplace_back();
            sections.back().lines.push_back(line);
            const QByteArrayView name = sectionNameOf(text(line));
            const quint32 hash = nameHash(name);
            if (sectionIndex.find(name, hash, sectionNames()) < 0) {
                sectionIndex.insert(index, hash);
            }
            continue;
        }
        sections.back().lines.push_back(line);
    }
    finishSection(sections.back());
}

// Indexed once the section is complete, so that the index is made at its
// full size once.
void ProfileFile::Impl::finishSection(Section& section)
{
    // Keys before the first header belong to no section.
    if (&section != &sections.front()) {
        // Hashes first, then the insertions with the slots fetched ahead:
        // the index is larger than the cache once the file is large.
        std::vector<std::pair<int, quint32>> keys;
        for (size_t i = 0; i < section.lines.size(); ++i) {
            if (section.lines[i].kind == Kind::Key) {
                keys.emplace_back(static_cast<int>(i), nameHash(keyOf(text(section.lines[i]))));
            }
        }
        if (!keys.empty()) {
            section.keys.reserve(keys.size());
        }
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i + kAhead < keys.size()) {
                section.keys.prefetch(keys[i + kAhead].second);
            }
            indexKey(section, keys[i].first, keys[i].second);
        }
    }
    splitTail(section);
}

ProfileFile::ProfileFile(const QString& path) : d(new Impl)
{
    d->path = path;
    QFile file(path);
    // A file of 2 GiB or more is no settings file: it is left alone like one
    // that cannot be read, since writing would replace content not seen.
    constexpr qint64 kMaxSize = std::numeric_limits<int>::max();
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxSize) {
        d->bytes = file.readAll();
        if (file.error() != QFileDevice::NoError || d->bytes.size() > kMaxSize) {
            d->bytes.clear();
            d->readFailed = true;
        }
    } else if (QFileInfo::exists(path)) {
        d->readFailed = true;
    }
    d->parse();
}

ProfileFile::~ProfileFile()
{
    delete d;
}

QString ProfileFile::path() const
{
    return d->path;
}

QByteArray ProfileFile::readString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue) const
{
    const Section* s = d->findSection(section);
    const Line* line = s ? d->findKey(*s, key) : nullptr;
    return line ? valueOf(d->text(*line)).toByteArray() : defaultValue;
}

int ProfileFile::readInteger(const QByteArray& section, const QByteArray& key,
                             int defaultValue) const
{
    const Section* s = d->findSection(section);
    const Line* line = s ? d->findKey(*s, key) : nullptr;
    int value = 0;
    return line && parseInteger(valueOf(d->text(*line)), &value) ? value : defaultValue;
}

bool ProfileFile::readBool(const QByteArray& section, const QByteArray& key,
                           bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QList<QByteArray> ProfileFile::readSectionKeys(const QByteArray& section) const
{
    QList<QByteArray> keys;
    const Section* s = d->findSection(section);
    if (!s) {
        return keys;
    }
    keys.reserve(static_cast<qsizetype>(s->lines.size()));
    for (const Line& line : s->lines) {
        if (line.kind == Kind::Key && !line.deleted) {
            keys.append(keyOf(d->text(line)).toByteArray());
        }
    }
    return keys;
}

void ProfileFile::readSection(
    const QByteArray& section,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const
{
    const Section* s = d->findSection(section);
    if (!s) {
        return;
    }
    for (const Line& line : s->lines) {
        if (line.kind != Kind::Key || line.deleted) {
            continue;
        }
        const QByteArrayView key = keyOf(d->text(line));
        const Line* reads = line.shadowed ? d->findKey(*s, key) : &line;
        visit(key, valueOf(d->text(*reads)));
    }
}

void ProfileFile::writeString(const QByteArray& section, const QByteArray& key,
                              const QByteArray& value)
{
    Section* s = d->findSection(section);
    if (!s) {
        if (Line* last = d->lastLineOfFile(); last && last->eol == Eol::None) {
            last->eol = Eol::CrLf;
        }
        QByteArray header;
        header.reserve(section.size() + 2);
        header.append('[').append(section).append(']');
        d->addSection(std::move(header));
        s = &d->sections.back();
    }

    if (const int index = d->lineOf(*s, key); index >= 0) {
        Line& line = s->lines[static_cast<size_t>(index)];
        const QByteArrayView old = d->text(line);
        const qsizetype valueStart = old.indexOf('=') + 1;
        if (old.sliced(valueStart) == QByteArrayView(value)) {
            return;
        }
        QByteArray updated;
        updated.reserve(valueStart + value.size());
        updated.append(old.first(valueStart)).append(value);
        d->setText(line, std::move(updated));
        d->dirty = true;
        return;
    }

    if (s->tail.empty() && !s->lines.empty() && s->lines.back().eol == Eol::None) {
        s->lines.back().eol = Eol::CrLf;
    }
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append('=').append(value);
    s->lines.push_back(d->newLine(std::move(text), Kind::Key));
    s->hint = static_cast<int>(s->lines.size()) - 1;
    s->keys.insert(s->hint, nameHash(trimmed(key))); // known to be absent
    d->dirty = true;
}

void ProfileFile::writeInteger(const QByteArray& section, const QByteArray& key, int value)
{
    writeString(section, key, QByteArray::number(value));
}

void ProfileFile::writeBool(const QByteArray& section, const QByteArray& key, bool value)
{
    writeString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void ProfileFile::deleteKey(const QByteArray& section, const QByteArray& key)
{
    Section* s = d->findSection(section);
    const qsizetype slot = s ? d->keySlot(*s, key) : -1;
    if (slot < 0) {
        return;
    }
    Line& line = s->lines[static_cast<size_t>(s->keys.entryAt(slot))];
    line.deleted = true;
    if (line.own >= 0) {
        d->store[static_cast<size_t>(line.own)] = QByteArray();
    }
    // A second line of the same key, if the file has one, is what reads see now.
    if (line.nextDuplicate >= 0) {
        Line& next = s->lines[static_cast<size_t>(line.nextDuplicate)];
        next.shadowed = false;
        next.lastDuplicate = line.lastDuplicate == line.nextDuplicate ? -1 : line.lastDuplicate;
        s->keys.setEntryAt(slot, line.nextDuplicate);
    } else {
        s->keys.removeAt(slot);
    }
    d->dirty = true;
}

namespace {

// Not QSaveFile's own fallback: that one empties the file before a byte of
// the new text is written, so a full disk would leave it cut short. Here the
// room for the whole text is taken first, and a refusal leaves the old text.
bool writeInPlace(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        return false;
    }
#ifdef Q_OS_LINUX
    if (text.size() > file.size() &&
        fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, 0, off_t(text.size())) != 0 &&
        errno != EOPNOTSUPP) {
        return false;
    }
#endif
    if (file.write(text) != text.size() || !file.resize(text.size())) {
        return false;
    }
#ifdef Q_OS_UNIX
    if (fsync(file.handle()) != 0) {
        return false;
    }
#endif
    return true;
}

} // namespace

void ProfileFile::flush()
{
    if (!d->dirty) {
        return;
    }
    const auto fail = [this] {
        const QString full = QDir::toNativeSeparators(QFileInfo(d->path).absoluteFilePath());
        throw std::runtime_error("Unable to write to " + full.toLocal8Bit().toStdString());
    };
    if (d->readFailed) {
        fail();
    }

    qsizetype total = 0;
    for (const Section& section : d->sections) {
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                total += line.deleted ? 0 : d->text(line).size() + 2;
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

    QSaveFile file(d->path);
    // Where the folder forbids the temporary file, the file itself may still be writable.
    if (!file.open(QIODevice::WriteOnly)) {
        if (!writeInPlace(d->path, out)) {
            fail();
        }
    } else if (file.write(out) != out.size() || !file.commit()) {
        fail();
    }
    d->dirty = false;
}

namespace {

bool parseInteger(QByteArrayView text, int* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    if (i == n) {
        return false;
    }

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
            if (v > 0xFFFFFFFFu) {
                return false;
            }
        }
        if (value) {
            *value = static_cast<int>(static_cast<std::uint32_t>(v));
        }
        return true;
    }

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

} // namespace

bool parseProfileInteger(const QByteArray& text, int* value)
{
    return parseInteger(text, value);
}
