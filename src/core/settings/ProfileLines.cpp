/*
 * Splits an INI text into lines grouped by section, finds sections and keys through hash indexes,
 * and joins the lines back into bytes. The constructor runs parse(), which gives each line a kind
 * and a line ending and files it under the last header seen; finishSection() then indexes the keys
 * and moves the closing lines into the section's tail. A line holds an offset and a length, not
 * text: parsed lines refer to m_bytes, new and rewritten ones to m_store. Section 0 holds whatever
 * precedes the first header and is in no index.
 */
#include "ProfileLines.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// Counted in bytes, after valueOf() has removed outer blanks and quotes; the rest of a longer
// value is cut off on reading, while the line itself keeps it.
constexpr qsizetype kMaxValueLength = 2047;

using Eol = ProfileLines::Eol;
using Kind = ProfileLines::Kind;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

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

// The order of the tests decides mixed cases: "[a=b]" is a header although it has '=', and ";a=b"
// is no key. "[a=b" has no closing bracket, so it falls through and becomes a key named "[a".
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

} // namespace

// Strips spaces and tabs only. The result is a view into the same bytes, empty when everything is
// blank.
QByteArrayView ProfileLines::trimmed(QByteArrayView v)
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

// Only for text that contains '=', as Kind::Key guarantees: without one, indexOf() gives -1, which
// is no valid length for first().
QByteArrayView ProfileLines::keyOf(QByteArrayView text)
{
    return trimmed(text.first(text.indexOf('=')));
}

// Splits at the first '=', so "a=b=c" gives "b=c". One pair of matching quotes is removed after
// trimming, so blanks inside it survive: "k = ' x '" gives " x ". A lone quote is kept, which is
// why the size must be at least 2.
QByteArrayView ProfileLines::valueOf(QByteArrayView text)
{
    QByteArrayView value = trimmed(text.sliced(text.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return value.first(std::min(value.size(), kMaxValueLength));
}

// Takes everything up to the last ']', in step with classify(): "[ a]b ]" is named "a]b".
QByteArrayView ProfileLines::sectionNameOf(QByteArrayView header)
{
    const qsizetype open = header.indexOf('[');
    return trimmed(header.sliced(open + 1, header.lastIndexOf(']') - open - 1));
}

ProfileLines::ProfileLines(QByteArray bytes) : m_bytes(std::move(bytes))
{
    parse();
}

// Changes only where the text lies; the line keeps its kind, its ending and its links to
// duplicates.
void ProfileLines::setText(Line& line, QByteArrayView text)
{
    if (text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("a line of 2 GiB or more");
    }
    // A rewritten line's old text stays behind, unused: rewrites are few.
    line.offset = m_store.size();
    line.length = static_cast<int>(text.size());
    line.stored = true;
    m_store.append(text);
}

ProfileLines::Line ProfileLines::newLine(QByteArrayView text, Kind kind)
{
    Line line;
    line.kind = kind;
    line.eol = Eol::CrLf;
    setText(line, text);
    return line;
}

// Not for section 0, whose first line, if it has one, is no header.
QByteArrayView ProfileLines::sectionName(int index) const
{
    return sectionNameOf(text(m_sections[static_cast<size_t>(index)].lines.front()));
}

QByteArrayView ProfileLines::keyName(const Section& section, int index) const
{
    return keyOf(text(section.lines[static_cast<size_t>(index)]));
}

const ProfileLines::Section* ProfileLines::findSection(QByteArrayView name) const
{
    name = trimmed(name);
    const qsizetype slot =
        m_sectionIndex.find(name, nameHash(name), [this](int index) { return sectionName(index); });
    return slot < 0 ? nullptr : &m_sections[static_cast<size_t>(m_sectionIndex.entryAt(slot))];
}

ProfileLines::Section* ProfileLines::findSection(QByteArrayView name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Gives the slot in the key index rather than a line number, negative when the key is absent, and
// leaves the hint alone.
qsizetype ProfileLines::keySlot(const Section& section, QByteArrayView key) const
{
    key = trimmed(key);
    return section.keys.find(key, nameHash(key),
                             [this, &section](int index) { return keyName(section, index); });
}

int ProfileLines::lineOf(const Section& section, QByteArrayView key) const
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
    const qsizetype slot = section.keys.find(
        key, nameHash(key), [this, &section](int index) { return keyName(section, index); });
    if (slot < 0) {
        return -1;
    }
    section.hint = section.keys.entryAt(slot);
    return section.hint;
}

const ProfileLines::Line* ProfileLines::findKey(const Section& section, QByteArrayView key) const
{
    const int index = lineOf(section, key);
    return index < 0 ? nullptr : &section.lines[static_cast<size_t>(index)];
}

// Expects the whole header line, brackets included, since the name is read back from it. It
// inserts into the index without looking for an equal name, so the caller must have found none.
ProfileLines::Section& ProfileLines::addSection(QByteArray header)
{
    const int index = static_cast<int>(m_sections.size());
    m_sections.emplace_back();
    m_sections.back().lines.push_back(newLine(std::move(header), Kind::Header));
    m_sectionIndex.insert(index, nameHash(sectionName(index)));
    return m_sections.back();
}

// The tail comes after the lines in the file, so it is asked first. Null only when the last
// section has no lines at all, as after parsing an empty text.
ProfileLines::Line* ProfileLines::lastLineOfFile()
{
    Section& last = m_sections.back();
    if (!last.tail.empty()) {
        return &last.tail.back();
    }
    return last.lines.empty() ? nullptr : &last.lines.back();
}

QByteArray ProfileLines::bytes() const
{
    qsizetype total = 0;
    for (const Section& section : m_sections) {
        for (const auto* lines : {&section.lines, &section.tail}) {
            for (const Line& line : *lines) {
                // Two bytes is the longest line ending, so the total is an upper bound and the
                // appends below need no reallocation.
                total += line.deleted ? 0 : text(line).size() + 2;
            }
        }
    }
    QByteArray out;
    out.reserve(total);
    for (const Section& section : m_sections) {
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

void ProfileLines::indexKey(Section& section, int lineIndex, quint32 hash)
{
    const QByteArrayView key = keyName(section, lineIndex);
    const qsizetype slot = section.keys.find(
        key, hash, [this, &section](int index) { return keyName(section, index); });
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

void ProfileLines::splitTail(Section& section)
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
    // Only lines after the last key are cut off, so the line numbers already in the key index stay
    // valid.
    section.lines.resize(keep);
}

void ProfileLines::parse()
{
    // Section 0 exists before any line is read, so back() is valid even for an empty text.
    m_sections.emplace_back();
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        Line line;
        line.offset = static_cast<int>(pos);
        line.length = static_cast<int>(end - pos);
        // Reached only by a last line without an ending. A text that ends in a line break leaves
        // the loop instead, and no extra empty line is made.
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
            // Must come before emplace_back(), while back() is still the section that this header
            // closes.
            finishSection(m_sections.back());
            const int index = static_cast<int>(m_sections.size());
            m_sections.emplace_back();
            m_sections.back().lines.push_back(line);
            const QByteArrayView name = sectionName(index);
            const quint32 hash = nameHash(name);
            // Of several sections with one name, the first is the one found by name; the others
            // keep their place for bytes().
            if (m_sectionIndex.find(name, hash, [this](int i) { return sectionName(i); }) < 0) {
                m_sectionIndex.insert(index, hash);
            }
            continue;
        }
        m_sections.back().lines.push_back(line);
    }
    finishSection(m_sections.back());
}

// Indexed once the section is complete, so that the index is made at its
// full size once.
void ProfileLines::finishSection(Section& section)
{
    // Keys before the first header belong to no section.
    if (&section != &m_sections.front()) {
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
        // Inserting key 0 fetches the slot of key 8, and so on; the last eight insertions have
        // nothing left to fetch.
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
