/*
 * Looks up and edits keys on the lines that IniLines holds, and puts the result on disk in
 * flush(). Each access finds the section first, then the key's line within it. Edits change the
 * line, the key index and the duplicate links together, since later lookups trust all three, and
 * then set m_dirty. Nothing reaches the file before flush(), so an object that goes without it
 * drops its edits.
 */
#include "IniFile.h"

#include "IniInteger.h"
#include "core/storage/FileReadError.h"
#include "core/storage/FileStorage.h"

#include <utility>

namespace {

using Line = IniLines::Line;
using Section = IniLines::Section;
using Kind = IniLines::Kind;

// A file that does not exist becomes empty bytes here, so a first save starts from no lines.
QByteArray readBytes(const std::filesystem::path& path, IniFile::Mode mode, const QByteArray& known)
{
    try {
        return FileStorage::read(path, known).value_or(QByteArray());
    } catch (const FileReadError&) {
        if (mode == IniFile::ForUpdate) {
            // The save and the removal report what they could not do.
            throw FileStorage::writeError(path);
        }
        throw;
    }
}

} // namespace

// Members are initialised in the order the class declares them, so the lock is held before
// readBytes runs. Read first, the bytes could be out of date by the time the lock came, and
// flush() would undo another holder's save.
IniFile::IniFile(const std::filesystem::path& path, Mode mode, const QByteArray& known)
    : m_path(path), m_lock(mode == ForUpdate ? FileLock(path) : FileLock()),
      m_lines(readBytes(path, mode, known))
{}

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& defaultValue) const
{
    // The default stands for a missing section or key; a key with nothing after its '=' gives an
    // empty value instead.
    const Section* s = m_lines.findSection(section);
    const Line* line = s ? m_lines.findKey(*s, key) : nullptr;
    return line ? m_lines.valueOf(*line).toByteArray() : defaultValue;
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const
{
    const Section* s = m_lines.findSection(section);
    const Line* line = s ? m_lines.findKey(*s, key) : nullptr;
    int value = defaultValue;
    if (line) {
        // The result can be ignored: text that is no integer, such as "12abc", leaves the default
        // in value.
        parseIniInteger(m_lines.valueOf(*line), &value);
    }
    return value;
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    // Any integer but 0 is true, so "2" and "-1" are too. A word such as "true" does not parse and
    // gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::readSection(
    const QByteArray& section,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const
{
    const Section* s = m_lines.findSection(section);
    if (!s) {
        return;
    }
    // Must come before the loop: it splits the body into lines and marks the shadowed ones.
    // Without it a section not yet looked into would show its header alone.
    m_lines.indexSection(*s);
    for (const Line& line : s->lines) {
        if (line.kind != Kind::Key || line.deleted) {
            continue;
        }
        const QByteArrayView key = m_lines.keyOf(line);
        // A repeated key is visited once per line, each time with its first line's value: "a=1"
        // and "a=2" give a=1 twice.
        const Line* reads = line.shadowed ? m_lines.findKey(*s, key) : &line;
        visit(key, m_lines.valueOf(*reads));
    }
}

void IniFile::readSectionLines(
    const QByteArray& section,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const
{
    const Section* s = m_lines.findSection(section);
    if (!s) {
        return;
    }
    m_lines.visitKeyLines(*s, visit);
}

void IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& given)
{
    const QByteArray value = IniSyntax::storedValue(given);
    Section* s = m_lines.findSection(section);
    if (!s) {
        // A file may end without a line break; the new header would otherwise be glued to its last
        // line.
        if (Line* last = m_lines.lastLineOfFile(); last && last->eol == LineEnd::None) {
            last->eol = LineEnd::CrLf;
        }
        QByteArray header;
        header.reserve(section.size() + 2);
        header.append('[').append(section).append(']');
        s = &m_lines.addSection(std::move(header));
    }

    // A key the section holds: the value is replaced where the line stands.
    if (const int index = m_lines.lineOf(*s, key); index >= 0) {
        Line& line = s->lines[static_cast<size_t>(index)];
        const QByteArrayView old = m_lines.text(line);
        // All up to and including the '=' is kept as the file spells it: in "Name =old" equals is
        // 5, so the first 6 bytes stay and only "old" is replaced.
        const qsizetype valueStart = line.equals + 1;
        // An equal value leaves m_dirty as it was, so saving unchanged settings does not rewrite
        // the file.
        if (old.sliced(valueStart) == QByteArrayView(value)) {
            return;
        }
        QByteArray updated;
        updated.reserve(valueStart + value.size());
        updated.append(old.first(valueStart)).append(value);
        m_lines.setText(line, updated);
        m_dirty = true;
        return;
    }

    // A new key goes at the end of the section's keys.
    if (s->tail.empty() && !s->lines.empty() && s->lines.back().eol == LineEnd::None) {
        s->lines.back().eol = LineEnd::CrLf;
    }
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append('=').append(value);
    // Goes behind the lines but before the tail, so it is written ahead of the section's closing
    // comments.
    s->lines.push_back(m_lines.newLine(text, Kind::Key));
    s->hint = static_cast<int>(s->lines.size()) - 1;
    s->keys.insert(s->hint, nameHash(trimmedBlanks(key))); // known to be absent
    m_dirty = true;
}

void IniFile::writeInteger(const QByteArray& section, const QByteArray& key, int value)
{
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value)
{
    writeString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void IniFile::deleteKey(const QByteArray& section, const QByteArray& key)
{
    Section* s = m_lines.findSection(section);
    const qsizetype slot = s ? m_lines.keySlot(*s, key) : -1;
    if (slot < 0) {
        return;
    }
    // The line is only marked, not erased: the index, the hint and the duplicate links all hold
    // line numbers, which erasing would shift.
    Line& line = s->lines[static_cast<size_t>(s->keys.entryAt(slot))];
    line.deleted = true;
    // A second line of the same key, if the file has one, is what reads see now.
    if (line.nextDuplicate >= 0) {
        Line& next = s->lines[static_cast<size_t>(line.nextDuplicate)];
        next.shadowed = false;
        next.lastDuplicate = line.lastDuplicate == line.nextDuplicate ? -1 : line.lastDuplicate;
        s->keys.setEntryAt(slot, line.nextDuplicate);
    } else {
        s->keys.removeAt(slot);
    }
    m_dirty = true;
}

void IniFile::renameKey(const QByteArray& section, const QByteArray& oldKey,
                        const QByteArray& newKey)
{
    Section* s = m_lines.findSection(section);
    const int index = s ? m_lines.lineOf(*s, oldKey) : -1;
    if (index < 0) {
        return;
    }
    // Looked up before the deletion, while the old line can still be found: if both names match
    // that same line, existing equals index and the rename goes on.
    const int existing = m_lines.lineOf(*s, newKey);
    deleteKey(section, oldKey);
    if (existing >= 0 && existing != index) {
        return;
    }
    // The deleted line comes back with the new key: the index knows it by
    // that key only now, so the section's order is kept.
    Line& line = s->lines[static_cast<size_t>(index)];
    const QByteArray value = m_lines.text(line).sliced(line.equals + 1).toByteArray();
    QByteArray text;
    text.reserve(newKey.size() + 1 + value.size());
    text.append(newKey).append('=').append(value);
    m_lines.setText(line, text);
    line.equals = static_cast<int>(newKey.size());
    line.deleted = false;
    // deleteKey has passed the old key's duplicates on to its next line, so this line starts
    // afresh without links.
    line.shadowed = false;
    line.nextDuplicate = -1;
    line.lastDuplicate = -1;
    s->keys.insert(index, nameHash(trimmedBlanks(newKey)));
    s->hint = index;
    m_dirty = true;
}

void IniFile::flush()
{
    if (!m_dirty) {
        return;
    }
    QByteArray text = m_lines.bytes();
    // If this throws, m_dirty stays set and m_written keeps its old bytes, so a later flush()
    // tries again.
    FileStorage::replace(m_path, text);
    m_written = std::move(text);
    m_dirty = false;
}
