// ProfileFile: a file made of the input is loaded, changed by a sequence of
// writes and deletions drawn from the input, flushed, and loaded again. The
// reload must give what the writes say, and every key they did not touch
// must read as it did before.
//
// Input: the last two bytes give the length of the file, taken from the
// front; the rest drives the operations.
#include "core/settings/ProfileFile.h"
#include "core/settings/ProfileInteger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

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

// A read drops blanks around a value and one pair of matching quotes, and
// gives at most 2047 bytes: values with those would come back otherwise.
QByteArray valueText(const QByteArray& raw)
{
    QByteArray value = withoutLineBreaks(raw).first(std::min<qsizetype>(raw.size(), 2047));
    const auto first = std::find_if_not(value.begin(), value.end(), isBlank);
    value.remove(0, first - value.begin());
    while (!value.isEmpty() &&
           (isBlank(value.back()) || (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                                      value.back() == value[0]))) {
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
        const QByteArray line = bytes.sliced(pos, end - pos);
        const qsizetype open = line.indexOf('[');
        const qsizetype close = line.lastIndexOf(']');
        if (open >= 0 && close > open) {
            names.push_back(line.sliced(open + 1, close - open - 1));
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
    std::fprintf(stderr,
                 "fuzz_profilefile: %s\n  section: %s\n  key: %s\n  read: %s\n  expected: %s\n",
                 what, shown(section).constData(), shown(key).constData(), shown(got).constData(),
                 shown(expected).constData());
    std::abort();
}

// What reads see of one section: each key's number of lines, by the name
// the file matches it by.
using KeyLines = std::map<QByteArray, int>;

// One pass over a section. The walk gives each key the value a lookup
// gives. Any value may be read as a
// number: one that is one must read the same once written. The keys'
// names go into `pool` when one is given.
KeyLines walk(const ProfileFile& file, const QByteArray& section, std::vector<QByteArray>* pool)
{
    KeyLines lines;
    file.readSection(section, [&](QByteArrayView key, QByteArrayView value) {
        // Lives as long as the walk's view: no copy per key.
        const QByteArray name = QByteArray::fromRawData(key.data(), key.size());
        const QByteArray read = file.readString(section, name, kAbsent);
        if (read != value) {
            fail("the walk and a lookup disagree", section, name, value.toByteArray(), read);
        }
        int number = 0;
        if (parseProfileInteger(read, &number)) {
            int again = ~number;
            if (!parseProfileInteger(QByteArray::number(number), &again) || again != number) {
                fail("a number does not read back", section, name, read,
                     QByteArray::number(number));
            }
        }
        ++lines[nameId(name)];
        if (pool) {
            pool->push_back(keyName(name));
        }
    });
    return lines;
}

void checkTouched(const ProfileFile& file, const Id& id, const Touched& t, const char* when)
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

// On tmpfs, where the save's fsyncs cost no disk: the writer is the real
// one, temporary file and rename, at memory's speed.
QString filePath()
{
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/fuzz_profilefile-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz_profilefile: no temporary folder\n");
        std::abort();
    }
    return dir.filePath(QStringLiteral("Arvale.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto fileSize = input.ConsumeIntegral<std::uint16_t>();
    const std::string fileText = input.ConsumeBytesAsString(fileSize);
    const QByteArray bytes(fileText.data(), static_cast<qsizetype>(fileText.size()));
    const bool exists = input.ConsumeIntegralInRange<int>(0, 15) != 0;

    const QString path = filePath();
    const std::filesystem::path bytesPath = QFile::encodeName(path).toStdString();
    {
        QFile file(path);
        if (!exists) {
            file.remove();
        } else if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                   file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "fuzz_profilefile: cannot write %s\n", qPrintable(path));
            std::abort();
        }
    }

    const ProfileFile before(bytesPath); // never written: the file as it was
    ProfileFile file(bytesPath);

    std::vector<QByteArray> sections{"Last", "MacList", "CheckList"};
    for (const QByteArray& name : headerNames(bytes)) {
        sections.push_back(sectionName(name));
    }
    std::vector<QByteArray> keys{"Top", "Left", "Host", "Mac", "Name", "0123456789AA", "a b", ""};
    // Each section as it was, walked once whatever the number of its names.
    std::map<QByteArray, KeyLines> beforeLines;
    const auto linesBefore = [&](const QByteArray& section,
                                 std::vector<QByteArray>* pool) -> const KeyLines& {
        auto [it, isNew] = beforeLines.try_emplace(nameId(section));
        if (isNew) {
            it->second = walk(before, section, pool);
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
        if (isNew) {
            const KeyLines& lines = linesBefore(section, nullptr);
            const auto found = lines.find(id.second);
            t.lines = found == lines.end() ? 0 : found->second;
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
    if (touched.empty()) {
        QFile written(path);
        const QByteArray now = written.open(QIODevice::ReadOnly) ? written.readAll() : kAbsent;
        if (exists ? now != bytes : written.exists()) {
            fail("a file only read was rewritten", {}, {}, now, bytes);
        }
    }

    const ProfileFile after(bytesPath);
    for (const auto& [id, t] : touched) {
        checkTouched(after, id, t, "a write does not read back after the reload");
    }
    std::map<QByteArray, QByteArray> sectionsById;
    for (const QByteArray& section : sections) {
        sectionsById.try_emplace(nameId(section), section);
    }
    for (const auto& [sectionId, section] : sectionsById) {
        std::map<QByteArray, std::pair<int, int>> lines; // key -> lines before, after
        for (const auto& [key, count] : linesBefore(section, nullptr)) {
            lines[key].first = count;
        }
        for (const auto& [key, count] : walk(after, section, nullptr)) {
            lines[key].second = count;
        }
        for (const auto& [key, count] : lines) {
            const auto t = touched.find(Id{sectionId, key});
            if (t != touched.end()) {
                if (count.second != t->second.lines) {
                    fail("a key has another number of lines after the reload", section, key,
                         QByteArray::number(count.second), QByteArray::number(t->second.lines));
                }
                continue;
            }
            const QByteArray read = after.readString(section, key, kAbsent);
            const QByteArray old = before.readString(section, key, kAbsent);
            if (read != old || count.first != count.second) {
                fail("a key no operation touched changed", section, key, read, old);
            }
        }
    }
    return 0;
}
