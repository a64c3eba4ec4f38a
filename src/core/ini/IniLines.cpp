/*
 * Keeps the file's bytes and finds its parts as late as possible. parse() looks for headers alone
 * and notes each section's body as a byte range; splitSection cuts a body into lines when
 * something needs them, and indexSection then builds the key index on the first lookup. These
 * steps run inside const methods, so a lookup may change a section's cached state. Lines refer to
 * their text by offset, into m_bytes as read or into m_store once rewritten, and bytes() joins
 * everything again in file order.
 */
#include "IniLines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

using Kind = IniLines::Kind;
using IniSyntax::classify;
using IniSyntax::equalsOf;

// None gives no bytes, so a file whose last line has no break is written back without one.
QByteArrayView eolBytes(LineEnd eol)
{
    switch (eol) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::None:
        break;
    }
    return {};
}

// The reader's line as the file keeps it.
IniLines::Line lineFrom(const LineReader::Line& read)
{
    // The kind and the place of '=' are not known yet: callers set them with classify.
    IniLines::Line line;
    line.offset = read.start;
    line.length = static_cast<int>(read.length);
    line.eol = read.end;
    return line;
}

} // namespace

IniLines::IniLines(QByteArray bytes) : m_bytes(std::move(bytes))
{
    parse();
}

void IniLines::setText(Line& line, QByteArrayView text)
{
    if (text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("a line of 2 GiB or more");
    }
    // A rewritten line's old text stays behind, unused: rewrites are few.
    line.offset = m_store.size();
    // Line lengths and the place of '=' are ints, which the check above makes sure of.
    line.length = static_cast<int>(text.size());
    line.stored = true;
    // The store may move as it grows. Lines hold offsets and stay valid, but views taken from
    // stored text before this call do not.
    m_store.append(text);
    if (line.kind == Kind::Key)
        line.equals = static_cast<int>(equalsOf(text));
}

IniLines::Line IniLines::newLine(QByteArrayView text, Kind kind)
{
    Line line;
    // Set before setText, which looks for the '=' of key lines only.
    line.kind = kind;
    line.eol = LineEnd::CrLf;
    setText(line, text);
    return line;
}

// Needs a section that starts with a header line and has been through placeName; the first
// section, which holds what stands before any header, has neither.
QByteArrayView IniLines::sectionName(int index) const
{
    const Section& section = m_sections[static_cast<size_t>(index)];
    return text(section.lines.front()).sliced(section.nameStart, section.nameLength);
}

void IniLines::placeName(Section& section) const
{
    const QByteArrayView header = text(section.lines.front());
    const QByteArrayView name = IniSyntax::sectionNameOf(header);
    // Works because the name is a view into the header's own text; kept as an offset, it survives
    // a move of the bytes behind it.
    section.nameStart = static_cast<int>(name.data() - header.data());
    section.nameLength = static_cast<int>(name.size());
}

QByteArrayView IniLines::keyName(const Section& section, int index) const
{
    return keyOf(section.lines[static_cast<size_t>(index)]);
}

const IniLines::Section* IniLines::findSection(QByteArrayView name) const
{
    // Blanks around the name are dropped before hashing, so that the hash and the comparison see
    // the same text.
    name = trimmedBlanks(name);
    const qsizetype slot =
        m_sectionIndex.find(name, nameHash(name), [this](int index) { return sectionName(index); });
    return slot < 0 ? nullptr : &m_sections[static_cast<size_t>(m_sectionIndex.entryAt(slot))];
}

IniLines::Section* IniLines::findSection(QByteArrayView name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Gives the place in the index rather than the line, for a caller that has to change or remove the
// entry itself.
qsizetype IniLines::keySlot(const Section& section, QByteArrayView key) const
{
    indexSection(section);
    key = trimmedBlanks(key);
    return section.keys.find(key, nameHash(key),
                             [this, &section](int index) { return keyName(section, index); });
}

int IniLines::lineOf(const Section& section, QByteArrayView key) const
{
    // Comes before the hint is tried, since the shadowed flags tested there are set while
    // indexing.
    indexSection(section);
    key = trimmedBlanks(key);
    const size_t next = static_cast<size_t>(section.hint + 1);
    if (next < section.lines.size()) {
        const Line& line = section.lines[next];
        // Only the first line of a key is what the index would give.
        if (line.kind == Kind::Key && !line.deleted && !line.shadowed &&
            sameName(keyOf(line), key)) {
            section.hint = static_cast<int>(next);
            return section.hint;
        }
    }
    const qsizetype slot = section.keys.find(
        key, nameHash(key), [this, &section](int index) { return keyName(section, index); });
    if (slot < 0) {
        return -1;
    }
    section.hint = section.keys.entryAt(slot);
    return section.hint;
}

const IniLines::Line* IniLines::findKey(const Section& section, QByteArrayView key) const
{
    const int index = lineOf(section, key);
    return index < 0 ? nullptr : &section.lines[static_cast<size_t>(index)];
}

// Adds the section at the end of the file. The name goes into the index without a check, so the
// caller must have found it absent.
IniLines::Section& IniLines::addSection(QByteArray header)
{
    const int index = static_cast<int>(m_sections.size());
    m_sections.emplace_back();
    m_sections.back().lines.push_back(newLine(std::move(header), Kind::Header));
    m_sections.back().indexed = true; // no keys yet
    // The index reads names through sectionName, so the name's place must be set before the
    // insertion.
    placeName(m_sections.back());
    m_sectionIndex.insert(index, nameHash(sectionName(index)));
    return m_sections.back();
}

IniLines::Line* IniLines::lastLineOfFile()
{
    Section& last = m_sections.back();
    // The last line lies in the body, which is still an unsplit range if nobody has looked into
    // the section.
    splitSection(last);
    if (!last.tail.empty()) {
        return &last.tail.back();
    }
    // Null for a file without any line: sections after the first have at least their header.
    return last.lines.empty() ? nullptr : &last.lines.back();
}

QByteArray IniLines::bytes() const
{
    // An upper bound, so that the output is allocated once: each line counts two bytes for its
    // break, the longest there is. An unsplit section adds its body range here and its header in
    // the loop below.
    qsizetype total = 0;
    for (const Section& section : m_sections) {
        if (!section.split)
            total += section.bodyEnd - section.bodyBegin;
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                total += line.deleted ? 0 : text(line).size() + 2;
            }
        }
    }
    QByteArray out;
    out.reserve(total);
    for (const Section& section : m_sections) {
        if (!section.split) {
            const Line& header = section.lines.front();
            out.append(text(header)).append(eolBytes(header.eol));
            // An edit to a section's keys splits it first, so an unsplit body is still as read and
            // is copied in one piece.
            out.append(QByteArrayView(m_bytes).sliced(section.bodyBegin,
                                                      section.bodyEnd - section.bodyBegin));
            continue;
        }
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                if (!line.deleted) {
                    out.append(text(line)).append(eolBytes(line.eol));
                }
            }
        }
    }
    return out;
}

void IniLines::indexKey(const Section& section, int lineIndex, quint32 hash) const
{
    const QByteArrayView key = keyName(section, lineIndex);
    const qsizetype slot = section.keys.find(
        key, hash, [this, &section](int index) { return keyName(section, index); });
    if (slot < 0) {
        section.keys.insert(lineIndex, hash);
        return;
    }
    const Line& first = section.lines[static_cast<size_t>(section.keys.entryAt(slot))];
    // The first line remembers the end of the chain, so a key repeated many times is added without
    // walking it.
    const Line& last =
        first.lastDuplicate >= 0 ? section.lines[static_cast<size_t>(first.lastDuplicate)] : first;
    last.nextDuplicate = lineIndex;
    first.lastDuplicate = lineIndex;
    section.lines[static_cast<size_t>(lineIndex)].shadowed = true;
}

void IniLines::splitTail(const Section& section)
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
    // No key line lands in the tail, which is why lookups and visits go through section.lines
    // alone.
    section.tail.assign(section.lines.begin() + static_cast<std::ptrdiff_t>(keep),
                        section.lines.end());
    section.lines.resize(keep);
}

// A header is a line whose first byte after blanks is '[' with a ']' after
// it: found by its '[' alone, so that the lines between headers need not be
// split to find where a section starts. `from` is a line's start.
qsizetype IniLines::nextHeaderStart(qsizetype from) const
{
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    for (qsizetype at = from; at < size;) {
        const void* found = std::memchr(data + at, '[', static_cast<size_t>(size - at));
        if (!found)
            break;
        const qsizetype open = static_cast<const char*>(found) - data;
        qsizetype start = open;
        // Steps back over blanks to see what precedes the '[': in "  [b]" it reaches the line's
        // start, in "a=[x]" it stops behind the '=' and the '[' is passed over.
        while (start > from && isBlank(data[start - 1]))
            --start;
        if (start == from || data[start - 1] == '\n' || data[start - 1] == '\r') {
            // The ']' has to stand on the same line; a lone "[abc" stays an ordinary line of the
            // section around it.
            for (qsizetype i = open + 1; i < size && data[i] != '\n' && data[i] != '\r'; ++i) {
                if (data[i] == ']')
                    return start;
            }
        }
        at = open + 1;
    }
    // The size stands for no further header, so the last body runs to the end of the bytes.
    return size;
}

void IniLines::parse()
{
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype header = nextHeaderStart(0);
    m_sections.emplace_back();
    m_sections.front().split = false;
    m_sections.front().bodyEnd = header;
    // Split at once, because this section has no header line and bytes() expects one at the front
    // of every unsplit section.
    splitSection(m_sections.front());
    while (header < size) {
        // The header line alone: its end is near, whatever the file's size.
        qsizetype end = header;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        // CR LF is one break. Taking the CR alone would leave the LF to the body, where it would
        // read as an extra blank line.
        if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n')
            end += 2;
        else if (end < size)
            ++end;
        LineReader reader(QByteArrayView(data, end), header);
        Line line = lineFrom(reader.next());
        line.kind = classify(text(line), &line.equals);

        const int index = static_cast<int>(m_sections.size());
        m_sections.emplace_back();
        Section& section = m_sections.back();
        section.lines.push_back(line);
        placeName(section);
        const QByteArrayView name = sectionName(index);
        const quint32 hash = nameHash(name);
        // Of sections with the same name the first is the one found. Later ones stay out of the
        // index but in m_sections, so they are still written back.
        if (m_sectionIndex.find(name, hash, [this](int i) { return sectionName(i); }) < 0) {
            m_sectionIndex.insert(index, hash);
        }
        header = nextHeaderStart(end);
        section.split = false;
        section.bodyBegin = end;
        section.bodyEnd = header;
    }
}

void IniLines::splitSection(const Section& section) const
{
    if (section.split)
        return;
    section.split = true;
    // Room for a line per LF (a file of lone CRs grows as it goes): a long
    // section's lines are allocated once, not doubled into fresh memory.
    const char* data = m_bytes.constData();
    // Starts at one for a last line that has no line feed.
    size_t lineFeeds = 1;
    for (const char *p = data + section.bodyBegin, *end = data + section.bodyEnd;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p) {
        ++lineFeeds;
    }
    section.lines.reserve(section.lines.size() + lineFeeds);
    // The view starts at the beginning of the file, not of the body, so that the offsets read
    // count from the start of m_bytes as in every other line.
    LineReader reader(QByteArrayView(data, section.bodyEnd), section.bodyBegin);
    while (!reader.atEnd()) {
        Line line = lineFrom(reader.next());
        line.kind = classify(text(line), &line.equals);
        Q_ASSERT(line.kind != Kind::Header);
        section.lines.push_back(line);
    }
    finishSection(section);
}

// Shadowed lines are visited as well. A section not yet split is read straight from the bytes and
// left that way, so this costs neither stored lines nor an index.
void IniLines::visitKeyLines(
    const Section& section,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const
{
    if (section.split) {
        for (const Line& line : section.lines) {
            if (line.kind == Kind::Key && !line.deleted)
                visit(keyOf(line), valueOf(line));
        }
        return;
    }
    LineReader reader(QByteArrayView(m_bytes.constData(), section.bodyEnd), section.bodyBegin);
    while (!reader.atEnd()) {
        Line line = lineFrom(reader.next());
        if (classify(text(line), &line.equals) == Kind::Key)
            visit(keyOf(line), valueOf(line));
    }
}

void IniLines::finishSection(const Section& section) const
{
    // Keys before the first header belong to no section: never looked up.
    if (&section == &m_sections.front())
        section.indexed = true;
    splitTail(section);
}

// Made at the section's full size at once, on its first lookup.
void IniLines::indexSection(const Section& section) const
{
    if (section.indexed)
        return;
    // Splitting comes first: until then the section holds no key lines, and its index would stay
    // empty for good once marked as made.
    splitSection(section);
    section.indexed = true;
    // Hashes first, then the insertions with the slots fetched ahead: the
    // index is larger than the cache once the file is large.
    std::vector<std::pair<int, quint32>> keys;
    for (size_t i = 0; i < section.lines.size(); ++i) {
        // Deleted lines need no test: a deletion finds its line through the index, so none can
        // come before this.
        if (section.lines[i].kind == Kind::Key)
            keys.emplace_back(static_cast<int>(i), nameHash(keyOf(section.lines[i])));
    }
    if (!keys.empty())
        section.keys.reserve(keys.size());
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size())
            section.keys.prefetch(keys[i + kAhead].second);
        // The pairs are in line order, as indexKey needs to let the first line of a key win.
        indexKey(section, keys[i].first, keys[i].second);
    }
}
