// IniFile: a file made of the input is loaded, changed by a sequence of
// writes and deletions drawn from the input, flushed, and loaded again. The
// reload must give what the writes say, and every key they did not touch
// must read as it did before.
//
// The file lives in memory (MemoryStorage): the save is the program's own,
// only the write to disk is left out, which tst_inifile covers.
//
// Input: the last two bytes give the length of the file, taken from the
// front; the rest drives the operations.
#include "MemoryStorage.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniInteger.h"

#include <QByteArray>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace {

// No read can give a line break, so this never stands for a value.
const QByteArray kAbsent("\n<absent>");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// How the file matches names: blanks around ignored, ASCII letters in any case.
QByteArray nameId(const QByteArray& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlank(name[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(name[end - 1])) {
        --end;
    }
    QByteArray id = name.sliced(begin, end - begin);
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return id;
}

// What a writer can be given and read back. A line break in a name or a
// value would end its line there and make the rest a line of its own.
QByteArray withoutLineBreaks(QByteArray text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = '_';
        }
    }
    return text;
}

// A section's header is '[' name ']' and its name runs to the last ']', so
// brackets inside are kept: only line breaks are out.
QByteArray sectionName(const QByteArray& raw)
{
    return withoutLineBreaks(raw);
}

// The first '=' of a line ends its key. A line whose first non-blank byte is
// ';' is a comment, and one whose first is '[' becomes a header as soon as
// its value holds a ']'.
QByteArray keyName(const QByteArray& raw)
{
    QByteArray key = withoutLineBreaks(raw);
    key.replace('=', '_');
    const auto first = std::find_if_not(key.begin(), key.end(), isBlank);
    if (first != key.end() && (*first == ';' || *first == '[')) {
        *first = '_';
    }
    return key;
}

// A read drops blanks around a value and gives at most 2047 bytes: values
// with those would come back otherwise. Quotes around one stay, since the
// write puts them in another pair.
QByteArray valueText(const QByteArray& raw)
{
    QByteArray value = withoutLineBreaks(raw).first(std::min<qsizetype>(raw.size(), 2047));
    const auto first = std::find_if_not(value.begin(), value.end(), isBlank);
    value.remove(0, first - value.begin());
    while (!value.isEmpty() && isBlank(value.back())) {
        value.chop(1);
    }
    return value;
}

QByteArray flipCase(QByteArray name, std::uint8_t mask)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && ((mask >> (i % 8)) & 1)) {
            name[i] = static_cast<char>(c ^ 0x20);
        }
    }
    return name;
}

QByteArray padded(const QByteArray& name, int how)
{
    switch (how) {
    case 1:
        return ' ' + name;
    case 2:
        return name + '\t';
    case 3:
        return " \t" + name + ' ';
    default:
        return name;
    }
}

// Names of the header lines, as candidates to read and write; a wrong guess
// only costs a lookup.
std::vector<QByteArray> headerNames(const QByteArray& bytes)
{
    std::vector<QByteArray> names;
    qsizetype pos = 0;
    while (pos < bytes.size() && names.size() < 64) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(pos, end - pos);
        const qsizetype open = line.indexOf('[');
        const qsizetype close = line.lastIndexOf(']');
        if (open >= 0 && close > open) {
            names.push_back(line.sliced(open + 1, close - open - 1).toByteArray());
        }
        pos = end + 1;
    }
    return names;
}

enum class Written
{
    String,
    Integer,
    Bool
};

// What the run did to one key of one section.
struct Touched
{
    int lines = 0;              // lines of the key left in the section, later duplicates included
    bool known = true;          // false: a deletion uncovered a duplicate line
    QByteArray value = kAbsent; // what a read must give, when known
    Written as = Written::String;
    int integer = 0;
};

using Id = std::pair<QByteArray, QByteArray>; // section, key

// Long texts are cut: the input file holds them whole.
QByteArray shown(const QByteArray& text)
{
    constexpr qsizetype kShown = 120;
    if (text.size() <= kShown) {
        return text.toPercentEncoding();
    }
    return text.first(kShown).toPercentEncoding() + "... (" + QByteArray::number(text.size()) +
           " bytes)";
}

[[noreturn]] void fail(const char* what, const QByteArray& section, const QByteArray& key,
                       const QByteArray& got, const QByteArray& expected)
{
    std::fprintf(stderr, "fuzz_inifile: %s\n  section: %s\n  key: %s\n  read: %s\n  expected: %s\n",
                 what, shown(section).constData(), shown(key).constData(), shown(got).constData(),
                 shown(expected).constData());
    std::abort();
}

// What reads see of one key of a section: its number of lines and the
// value a lookup gives.
struct KeyState
{
    int lines = 0;
    QByteArray value;
};

// What reads see of one section, by the name the file matches each key by.
using KeyLines = std::map<QByteArray, KeyState>;

// One pass over a section. With `lookups`, the walk must give each key the
// value a lookup gives, and any value that is a number must read the same
// once written; the keys' names go into `pool` when one is given.
KeyLines walk(const IniFile& file, const QByteArray& section, bool lookups,
              std::vector<QByteArray>* pool)
{
    KeyLines lines;
    file.readSection(section, [&](QByteArrayView key, QByteArrayView value) {
        // Lives as long as the walk's view: no copy per key.
        const QByteArray name = QByteArray::fromRawData(key.data(), key.size());
        if (lookups) {
            const QByteArray read = file.readString(section, name, kAbsent);
            if (read != value) {
                fail("the walk and a lookup disagree", section, name, value.toByteArray(), read);
            }
            int number = 0;
            if (parseIniInteger(read, &number)) {
                int again = ~number;
                if (!parseIniInteger(QByteArray::number(number), &again) || again != number) {
                    fail("a number does not read back", section, name, read,
                         QByteArray::number(number));
                }
            }
        }
        KeyState& state = lines[nameId(name)];
        if (state.lines++ == 0) {
            state.value = value.toByteArray();
        }
        if (pool) {
            pool->push_back(keyName(name));
        }
    });
    return lines;
}

void checkTouched(const IniFile& file, const Id& id, const Touched& t, const char* when)
{
    const auto& [section, key] = id;
    const QByteArray read = file.readString(section, key, kAbsent);
    if (read != t.value) {
        fail(when, section, key, read, t.value);
    }
    if (t.as == Written::Integer && file.readInteger(section, key, ~t.integer) != t.integer) {
        fail("an integer reads back otherwise", section, key, read, t.value);
    }
    if (t.as == Written::Bool && file.readBool(section, key, t.integer == 0) != (t.integer != 0)) {
        fail("a flag reads back otherwise", section, key, read, t.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto fileSize = input.ConsumeIntegral<std::uint16_t>();
    const std::string fileText = input.ConsumeBytesAsString(fileSize);
    const QByteArray bytes(fileText.data(), static_cast<qsizetype>(fileText.size()));
    const bool exists = input.ConsumeIntegralInRange<int>(0, 15) != 0;

    const std::filesystem::path path("Arvale.ini");
    if (exists) {
        MemoryStorage::put(path, bytes);
    } else {
        MemoryStorage::remove(path);
    }

    IniFile file(path);

    std::vector<QByteArray> sections{"Last", "MacList", "CheckList"};
    for (const QByteArray& name : headerNames(bytes)) {
        sections.push_back(sectionName(name));
    }
    std::vector<QByteArray> keys{"Top", "Left", "Host", "Mac", "Name", "0123456789AA", "a b", ""};
    // Each section as it was, walked once whatever the number of its names.
    // A section no operation has touched yet is still as it was.
    std::map<QByteArray, KeyLines> before;
    const auto linesBefore = [&](const QByteArray& section,
                                 std::vector<QByteArray>* pool) -> const KeyLines& {
        auto [it, isNew] = before.try_emplace(nameId(section));
        if (isNew) {
            it->second = walk(file, section, true, pool);
        }
        return it->second;
    };
    for (const QByteArray& section : sections) {
        linesBefore(section, &keys);
    }

    // Names mostly come again, from the file or from earlier operations, in
    // another case or with blanks around; now and then a new one comes in.
    const auto pick = [&input](std::vector<QByteArray>& pool, auto makeName) {
        const size_t index = input.ConsumeIntegralInRange<size_t>(0, pool.size());
        if (index == pool.size()) {
            pool.push_back(
                makeName(QByteArray::fromStdString(input.ConsumeRandomLengthString(12))));
        }
        const QByteArray name = flipCase(pool[index], input.ConsumeIntegral<std::uint8_t>());
        return padded(name, input.ConsumeIntegralInRange<int>(0, 7));
    };

    std::map<Id, Touched> touched;
    const int operations = input.ConsumeIntegralInRange<int>(0, 32);
    for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
        const int kind = input.ConsumeIntegralInRange<int>(0, 4);
        const QByteArray section = pick(sections, sectionName);
        const QByteArray key = pick(keys, keyName);
        const Id id{nameId(section), nameId(key)};
        auto [it, isNew] = touched.try_emplace(id);
        Touched& t = it->second;
        const KeyLines& lines = linesBefore(section, nullptr);
        if (isNew) {
            const auto found = lines.find(id.second);
            t.lines = found == lines.end() ? 0 : found->second.lines;
        }

        if (kind == 4) {
            file.deleteKey(section, key);
            if (t.lines > 0) {
                --t.lines;
            }
            t.known = t.lines == 0;
            t.value = kAbsent;
            t.as = Written::String;
            if (t.known) {
                checkTouched(file, id, t, "a deleted key still reads");
            }
            continue;
        }

        if (kind == 2) {
            t.integer = input.ConsumeIntegral<int>();
            t.as = Written::Integer;
            t.value = QByteArray::number(t.integer);
            file.writeInteger(section, key, t.integer);
        } else if (kind == 3) {
            t.integer = input.ConsumeBool() ? 1 : 0;
            t.as = Written::Bool;
            t.value = QByteArray::number(t.integer);
            file.writeBool(section, key, t.integer != 0);
        } else {
            QByteArray raw = QByteArray::fromStdString(input.ConsumeRandomLengthString(64));
            if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
                // Up to the longest value a read gives whole.
                const qsizetype length = input.ConsumeIntegralInRange<qsizetype>(1900, 2047);
                raw =
                    raw.isEmpty() ? QByteArray(length, 'v') : raw.repeated(length / raw.size() + 1);
                raw.truncate(length);
            }
            t.value = valueText(raw);
            t.as = Written::String;
            file.writeString(section, key, t.value);
        }
        t.known = true;
        t.lines = std::max(t.lines, 1);
        checkTouched(file, id, t, "a write does not read back before the flush");
    }

    // What reads see of an uncovered duplicate line must survive the flush too.
    for (auto& [id, t] : touched) {
        if (!t.known) {
            t.value = file.readString(id.first, id.second, kAbsent);
            t.known = true;
        }
    }
    file.flush();
    if (touched.empty() && MemoryStorage::writes(path) != 0) {
        fail("a file only read was written", {}, {}, MemoryStorage::get(path).value_or(kAbsent),
             exists ? bytes : kAbsent);
    }

    const IniFile after(path);
    for (const auto& [id, t] : touched) {
        checkTouched(after, id, t, "a write does not read back after the reload");
    }
    std::map<QByteArray, QByteArray> sectionsById;
    for (const QByteArray& section : sections) {
        sectionsById.try_emplace(nameId(section), section);
    }
    for (const auto& [sectionId, section] : sectionsById) {
        const KeyLines& was = before.at(sectionId);
        const KeyLines is = walk(after, section, false, nullptr);
        std::map<QByteArray, std::pair<const KeyState*, const KeyState*>> keysById;
        for (const auto& [key, state] : was) {
            keysById[key].first = &state;
        }
        for (const auto& [key, state] : is) {
            keysById[key].second = &state;
        }
        for (const auto& [key, states] : keysById) {
            const auto& [old, now] = states;
            const int linesNow = now ? now->lines : 0;
            const auto t = touched.find(Id{sectionId, key});
            if (t != touched.end()) {
                if (linesNow != t->second.lines) {
                    fail("a key has another number of lines after the reload", section, key,
                         QByteArray::number(linesNow), QByteArray::number(t->second.lines));
                }
                continue;
            }
            if (!old || !now || old->lines != now->lines || old->value != now->value) {
                fail("a key no operation touched changed", section, key, now ? now->value : kAbsent,
                     old ? old->value : kAbsent);
            }
        }
    }
    return 0;
}
