#pragma once

#include "IniSyntax.h"

#include "core/text/AsciiText.h"
#include "core/text/LineReader.h"
#include "core/text/NameIndex.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

// The file as its lines, grouped into sections, with an index by name of
// the sections and of each section's keys. Lines that are not changed stay
// views into the bytes read, so a file is held once, whatever its size.
class IniLines
{
public:
    using Kind = IniSyntax::LineKind;

    // Lines are many: kept small (no line of 2 GiB is read or written).
    struct Line
    {
        qsizetype offset = 0; // into the bytes read, or into the store when `stored`
        int length = 0;
        // Set when the section's index is made (see Section::indexed).
        mutable int nextDuplicate = -1; // next line of the section with the same key
        mutable int lastDuplicate = -1; // on the first line of a key: the last such line
        LineEnd eol = LineEnd::CrLf;
        Kind kind = Kind::Other;
        bool deleted = false;
        mutable bool shadowed = false; // an earlier line has the same key: reads never see this one
        bool stored = false;           // rewritten or new
        int equals = -1;               // where a key line's first '=' is
    };

    // A section's lines up to where a new key goes, and the lines after that
    // point apart, so that adding a key moves nothing else.
    struct Section
    {
        // Split on first use (see split): the header line first, except in
        // the preamble.
        mutable std::vector<Line> lines;
        mutable std::vector<Line> tail;
        // Until split, the lines after the header are these bytes as read: a
        // section nobody looks into is neither split nor copied, at the load
        // or at the save.
        mutable bool split = true;
        qsizetype bodyBegin = 0;
        qsizetype bodyEnd = 0;
        // Made on the first lookup: a save touches a few sections of a file
        // that may hold many, and a walk over the lines in order needs none.
        mutable NameIndex keys;
        mutable bool indexed = false;
        // The name within the header line's text, found once.
        int nameStart = 0;
        int nameLength = 0;
        // The line last found. The load and the save look keys up in the order
        // of their lines, so the next line is tried before the index: a probe of
        // the index is a cache miss once the file is large.
        mutable int hint = -1;
    };

    explicit IniLines(QByteArray bytes);

    // Valid until the next setText or newLine.
    QByteArrayView text(const Line& line) const
    {
        return QByteArrayView(line.stored ? m_store : m_bytes).sliced(line.offset, line.length);
    }
    // The text must not be a view of this object's own lines.
    void setText(Line& line, QByteArrayView text);
    Line newLine(QByteArrayView text, Kind kind);

    // The key and the value of a key line (as keyOf and valueOf of its text).
    QByteArrayView keyOf(const Line& line) const
    {
        return trimmedBlanks(text(line).first(line.equals));
    }
    QByteArrayView valueOf(const Line& line) const
    {
        return IniSyntax::valueText(text(line).sliced(line.equals + 1));
    }

    // The first section of that name, or null.
    Section* findSection(QByteArrayView name);
    const Section* findSection(QByteArrayView name) const;
    // Makes the section's lines, if not made yet; indexSection does so.
    void splitSection(const Section& section) const;
    // Makes the section's index of keys, if not made yet; the lookups below
    // do so themselves.
    void indexSection(const Section& section) const;
    // Every key line of the section in the order of the lines, a key's later
    // lines too, each with its own key and value; a section not split yet
    // stays so.
    void
    visitKeyLines(const Section& section,
                  const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;
    // The index of the line that reads of the key see, or -1.
    int lineOf(const Section& section, QByteArrayView key) const;
    const Line* findKey(const Section& section, QByteArrayView key) const;
    // The key's slot in the section's index, or -1.
    qsizetype keySlot(const Section& section, QByteArrayView key) const;

    // A new section at the end of the file, starting with the header line.
    Section& addSection(QByteArray header);
    Line* lastLineOfFile();

    const QByteArray& bytesRead() const { return m_bytes; }
    // The whole file as it now stands.
    QByteArray bytes() const;

private:
    void parse();
    qsizetype nextHeaderStart(qsizetype from) const;
    void finishSection(const Section& section) const;
    void indexKey(const Section& section, int lineIndex, quint32 hash) const;
    static void splitTail(const Section& section);
    QByteArrayView sectionName(int index) const;
    void placeName(Section& section) const;
    QByteArrayView keyName(const Section& section, int index) const;

    QByteArray m_bytes;
    // Rewritten and new lines, one after the other: one allocation that
    // grows, not one per line (a save of 100,000 entries writes 200,000).
    QByteArray m_store;
    std::vector<Section> m_sections; // [0] holds the lines before the first header
    NameIndex m_sectionIndex;        // the first section of each name
};
