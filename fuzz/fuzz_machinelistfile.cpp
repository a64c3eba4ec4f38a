// MachineListFile::read on arbitrary bytes, then on files written from the
// records it gave in the forms list files come in.
//
// The bytes read as they are must give records that the list can take (a MAC
// part of 12 upper-case digits, no line break in a value) and problems on
// lines the file has, in the file's order, or nothing at all for a file that
// is no list; the same reading with other line ends or a byte order mark, and
// a UTF-16 byte order mark before them makes them no list; and the program's
// own CSV of the records must read back as those records. Then the records
// are written again by a writer of this file's own, as a spreadsheet, a
// server or a hand would: CSV separated by ',', ';' or tabs with the columns
// in any order, named as tools name them in any case, with blanks, '-' and
// '_', unknown columns and ones that only look like the list's, quotes where
// needed or everywhere, blanks around fields, MACs with separators, comments
// and blank lines, bad rows among the good ones; as ethers, with addresses
// where names go; as dnsmasq's leases; and as dhcpd's leases and host
// declarations among other statements and blocks. Each must read as exactly
// those records, on the lines the writer put them, with exactly the problems
// of the bad ones.
//
// Input: the file, then twelve bytes from the end that pick the forms.
#include "core/listfiles/MachineListFile.h"

#include <QByteArray>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Record = MachineListFile::Record;
using Problem = MachineListFile::Problem;
using Fault = MachineListFile::Fault;

const QByteArray kBom("\xEF\xBB\xBF");
constexpr std::array<const char*, 3> kLineEnds{"\r\n", "\n", "\r"};

// Long texts are cut: the input file holds them whole.
QByteArray shown(const QByteArray& text)
{
    constexpr qsizetype kShown = 300;
    if (text.size() <= kShown) {
        return text.toPercentEncoding(" ,;=\"#:");
    }
    return text.first(kShown).toPercentEncoding(" ,;=\"#:") + "... (" +
           QByteArray::number(text.size()) + " bytes)";
}

QByteArray describe(const Record& r)
{
    QByteArray text = QByteArray::number(r.line) + ' ' + r.mac + " name=" + r.name +
                      (r.nameIsAddress ? " (address)" : "") + (r.checked ? " ticked" : "");
    const std::array<const QByteArray*, 5> values{&r.host, &r.port, &r.password, &r.ip, &r.groups};
    for (const QByteArray* value : values) {
        text += " [" + *value + ']';
    }
    return text;
}

QByteArray describe(const Problem& p)
{
    return QByteArray::number(p.line) + " fault " + QByteArray::number(int(p.fault)) + ' ' + p.text;
}

template <typename T> QByteArray describe(const std::vector<T>& items)
{
    QByteArray text;
    for (const T& item : items) {
        text += "\n    " + shown(describe(item));
    }
    return text.isEmpty() ? QByteArray("\n    (none)") : text;
}

[[noreturn]] void fail(const char* what, const QByteArray& file, const QByteArray& got = {},
                       const QByteArray& expected = {})
{
    std::fprintf(stderr, "fuzz_machinelistfile: %s\n  file: %s\n  read:%s\n  expected:%s\n", what,
                 shown(file).constData(), got.constData(), expected.constData());
    std::abort();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(QByteArray text)
{
    while (!text.isEmpty() && isBlank(text.front())) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

bool hasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

// Four decimal numbers up to 255 without leading zeros: an ethers address.
bool isAddressName(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

bool isListMac(const QByteArray& mac)
{
    return mac.size() == 12 && std::all_of(mac.begin(), mac.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// The file's line ends (CR LF, LF, CR) each made `eol`, and how many lines the
// file has.
QByteArray withLineEnds(const QByteArray& text, const QByteArray& eol, int* lines = nullptr)
{
    QByteArray out;
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        out += eol;
        ++count;
    }
    if (!text.isEmpty() && text.back() != '\r' && text.back() != '\n') {
        ++count;
    }
    if (lines) {
        *lines = count;
    }
    return out;
}

std::vector<Problem> withLineEnds(std::vector<Problem> problems, const QByteArray& eol)
{
    for (Problem& problem : problems) {
        problem.text = withLineEnds(problem.text, eol);
    }
    return problems;
}

bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Record& x, const Record& y) {
        return x.line == y.line && x.mac == y.mac && x.name == y.name && x.checked == y.checked &&
               x.host == y.host && x.port == y.port && x.password == y.password && x.ip == y.ip &&
               x.groups == y.groups && x.nameIsAddress == y.nameIsAddress;
    });
}

using Format = MachineListFile::Format;

QByteArray formatName(const MachineListFile& list)
{
    switch (list.format()) {
    case Format::Csv:
        return "CSV";
    case Format::Ethers:
        return "ethers";
    case Format::DnsmasqLeases:
        return "dnsmasq leases";
    case Format::Dhcpd:
        return "dhcpd";
    case Format::NotAList:
        break;
    }
    return "not a list (" + QByteArray::number(int(list.notAList())) + "), first line " +
           shown(list.firstLine());
}

void expectSame(const char* what, const QByteArray& file, const MachineListFile& got,
                const std::vector<Record>& records, const std::vector<Problem>& problems)
{
    if (!sameRecords(got.records(), records)) {
        fail(what, file, describe(got.records()), describe(records));
    }
    if (got.problems() != problems) {
        fail(what, file, describe(got.problems()), describe(problems));
    }
}

// The same reading: format, why it is no list, records and problems.
void expectSameReading(const char* what, const QByteArray& file, const MachineListFile& got,
                       const MachineListFile& expected, const std::vector<Problem>& problems)
{
    if (formatName(got) != formatName(expected)) {
        fail(what, file, formatName(got), formatName(expected));
    }
    expectSame(what, file, got, expected.records(), problems);
}

// A file of this target's making, read.
void expectRead(Format format, const QByteArray& file, const std::vector<Record>& records,
                const std::vector<Problem>& problems)
{
    const MachineListFile read = MachineListFile::read(file);
    if (read.format() != format) {
        static const QByteArray kWhat[] = {"a CSV file", "an ethers file", "dnsmasq's leases",
                                           "a dhcpd file", "?"};
        fail(kWhat[size_t(format)] + " read as " + formatName(read), file);
    }
    static const char* const kOtherwise[] = {
        "a CSV file reads otherwise", "an ethers file reads otherwise",
        "dnsmasq's leases read otherwise", "a dhcpd file reads otherwise", "?"};
    expectSame(kOtherwise[size_t(format)], file, read, records, problems);
}

// The program's own export of records reads back as those records.
void checkProgramsCsv(const std::vector<Record>& records, bool withOptions)
{
    // Groups as the export writes them: a column only when some machine has one.
    const bool withGroups = std::any_of(records.begin(), records.end(),
                                        [](const Record& r) { return !r.groups.isEmpty(); });
    const QByteArray out = MachineListFile::csv(records, withOptions, withGroups);
    const MachineListFile back = MachineListFile::read(out);
    std::vector<Record> expected = records;
    for (size_t i = 0; i < expected.size(); ++i) {
        expected[i].line = int(i) + 2;
        expected[i].nameIsAddress = false;
        if (!withOptions) {
            expected[i].host = expected[i].port = expected[i].password = expected[i].ip = {};
        }
    }
    if (back.format() != Format::Csv || !back.problems().empty() ||
        !sameRecords(back.records(), expected)) {
        fail("the program's CSV of the records does not read back", out,
             describe(back.records()) + describe(back.problems()), describe(expected));
    }
}

// What holds for any bytes; `eol` is a kind of line end the file must read
// the same with.
void checkAnyFile(const QByteArray& file, const MachineListFile& list, const QByteArray& eol)
{
    int lines = 0;
    withLineEnds(file, "\n", &lines);
    const Format format = list.format();
    if (format == Format::NotAList && (!list.records().empty() || !list.problems().empty())) {
        fail("a file that is no list gives records or problems", file,
             describe(list.records()) + describe(list.problems()));
    }
    std::vector<int> at;
    for (const Record& r : list.records()) {
        if (!isListMac(r.mac)) {
            fail("a MAC part the list cannot hold", file, describe(list.records()));
        }
        for (const QByteArray* value : {&r.name, &r.host, &r.port, &r.password, &r.ip, &r.groups}) {
            if (hasLineBreak(*value)) {
                fail("a value with a line break", file, describe(list.records()));
            }
            if (*value != trimmed(*value)) {
                fail("a value with blanks around it", file, describe(list.records()));
            }
        }
        if (format != Format::Csv &&
            (r.checked || !r.host.isEmpty() || !r.port.isEmpty() || !r.password.isEmpty())) {
            fail("a record holds values its file has no place for", file, describe(list.records()));
        }
        if (r.nameIsAddress != (format == Format::Ethers && isAddressName(r.name))) {
            fail("a name taken for an address, or an address for a name", file,
                 describe(list.records()));
        }
        const bool oneWord = format == Format::Ethers || format == Format::DnsmasqLeases;
        if (oneWord && (r.name.contains(' ') || r.name.contains('\t') ||
                        (format == Format::Ethers && r.name.contains('#')))) {
            fail("a name of more than one word in a file of words", file, describe(list.records()));
        }
        if (format == Format::Ethers && r.ip != (r.nameIsAddress ? r.name : QByteArray())) {
            fail("an ethers record's address is not its name's", file, describe(list.records()));
        }
        if (format == Format::DnsmasqLeases &&
            (r.ip.isEmpty() || r.ip.contains(' ') || r.ip.contains('\t') || r.ip.contains(':'))) {
            fail("a lease's address is not one word of IPv4", file, describe(list.records()));
        }
        at.push_back(r.line);
    }
    for (const Problem& p : list.problems()) {
        if (p.fault == Fault::BadMac && p.text.isEmpty()) {
            fail("a MAC reported bad without its text", file, describe(list.problems()));
        }
        at.push_back(p.line);
    }
    for (const int line : at) {
        if (line < 1 || line > lines) {
            fail("a line the file does not have", file,
                 describe(list.records()) + describe(list.problems()),
                 "lines 1 to " + QByteArray::number(lines));
        }
    }
    // Records and problems are each in the file's order, and no line starts two.
    const auto records = at.begin() + qsizetype(list.records().size());
    if (!std::is_sorted(at.begin(), records) || !std::is_sorted(records, at.end())) {
        fail("records or problems out of the file's order", file,
             describe(list.records()) + describe(list.problems()));
    }
    // Declarations of dhcpd's files may share a line; lines of the others hold one each.
    std::sort(at.begin(), at.end());
    if (format != Format::Dhcpd && std::adjacent_find(at.begin(), at.end()) != at.end()) {
        fail("two records or problems start on one line", file,
             describe(list.records()) + describe(list.problems()));
    }

    // Line ends of another kind, and a byte order mark, change nothing.
    const QByteArray other = withLineEnds(file, eol);
    expectSameReading("another kind of line end reads otherwise", other,
                      MachineListFile::read(other), list, withLineEnds(list.problems(), eol));
    if (!file.startsWith(kBom)) {
        expectSameReading("a byte order mark reads otherwise", kBom + file,
                          MachineListFile::read(kBom + file), list, list.problems());
    }
    // The same bytes after a byte order mark of UTF-16 are UTF-16's.
    const MachineListFile wide = MachineListFile::read("\xFE\xFF" + file);
    if (wide.format() != Format::NotAList || wide.notAList() != MachineListFile::NotAList::Utf16) {
        fail("a file in UTF-16 taken for another", "\xFE\xFF" + file, formatName(wide));
    }
}

// A writer of list files as other programs and people make them. Lines are
// counted as they are written, so that each record's line is known.
class Writer
{
public:
    Writer(QByteArray eol, std::uint32_t seed) : m_eol(std::move(eol)), m_random(seed) {}

    bool chance(int inEight) { return int(m_random() % 8) < inEight; }
    int below(int n) { return int(m_random() % unsigned(n)); }
    int line() const { return m_line; }

    // The file, its last line end left out when asked.
    QByteArray file(bool withoutLastLineEnd) const
    {
        return withoutLastLineEnd && m_out.endsWith(m_eol) ? m_out.chopped(m_eol.size()) : m_out;
    }

    void put(const QByteArray& text) { m_out += text; }
    // At a line's end, or inside a quoted field.
    void lineBreak()
    {
        m_out += m_eol;
        ++m_line;
    }
    // Blanks; no tab where a tab separates.
    void blanks(bool tabs = true)
    {
        static const std::array<const char*, 4> kBlanks{" ", "  ", "\t", " \t "};
        m_out += kBlanks[size_t(below(tabs ? 4 : 2))];
    }

    QByteArray randomCase(const QByteArray& text)
    {
        QByteArray out = text;
        for (char& c : out) {
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && chance(4)) {
                c = static_cast<char>(c ^ 0x20);
            }
        }
        return out;
    }

    // One of the forms a MAC part is written in.
    QByteArray macText(const QByteArray& mac)
    {
        QByteArray out;
        const int form = below(6);
        const char separator = form % 2 ? ':' : '-';
        for (int i = 0; i < 6; ++i) {
            QByteArray group = mac.sliced(2 * i, 2);
            if (form >= 4 && group[0] == '0') {
                group = group.sliced(1); // one digit where the first is 0
            }
            if (i > 0 && form >= 2) {
                out += separator;
            }
            out += group;
        }
        return randomCase(out);
    }

private:
    QByteArray m_eol;
    QByteArray m_out;
    std::minstd_rand m_random;
    int m_line = 1;
};

enum Column
{
    Mac,
    Name,
    Checked,
    Host,
    Port,
    Password,
    Ip,
    Unknown, // a column the reader ignores
};
constexpr std::array<const char*, 7> kColumnNames{"MAC",  "Name",     "Checked", "Host",
                                                  "Port", "Password", "Ip"};
// What spreadsheets, tools and DHCP servers call the columns.
const std::array<QList<QByteArray>, 7> kColumnAliases{{
    {"MAC", "MAC Address", "Physical Address", "Hardware Address", "hwaddr", "HW address",
     "MAC-Adresse", "Ethernet address", "Unique ID", "ClientId"},
    {"Name", "Host name", "Hostname", "Computer", "Computer Name", "Device name"},
    {"Checked"},
    {"Host"},
    {"Port"},
    {"Password"},
    {"Ip", "IP Address", "IPAddress", "IPv4", "IPv4 Address", "Client IP Address", "IP-Adresse"},
}};
// Headers that are no column of the list, some close to one.
constexpr std::array<const char*, 8> kUnknownNames{"Note", "MAC vendor", "Names",    "IP range",
                                                   "#",    "# of ports", "Checked?", ""};

QByteArray valueOf(const Record& r, Column column)
{
    switch (column) {
    case Name:
        return r.name;
    case Host:
        return r.host;
    case Port:
        return r.port;
    case Password:
        return r.password;
    case Ip:
        return r.ip;
    default:
        return {};
    }
}

// Stands for a field whose quotes close before its end: no value a record
// holds, since none holds a line break.
const QByteArray kBadQuotes("\n\n");

// Fields come without blanks around: a read cuts them.
bool needsQuotes(const QByteArray& field, char separator)
{
    return field.contains(separator) || field.contains('"') || hasLineBreak(field);
}

QByteArray quoted(const QByteArray& field)
{
    QByteArray out = field;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

struct CsvForm
{
    char separator = ',';
    bool quoteAll = false;
    bool pad = false;     // blanks around fields, outside the quotes
    bool cutRows = false; // trailing empty fields left out
};

// Lines a reader must pass over: empty, blanks only, or after the header
// separators only (before it, that is the first line that holds something).
void maybeBlankLine(Writer& w, bool afterHeader, char separator)
{
    if (w.chance(1)) {
        const std::array<QByteArray, 3> kEmpty{"", " \t", QByteArray(2, separator)};
        w.put(kEmpty[size_t(w.below(afterHeader ? 3 : 2))]);
        w.lineBreak();
    }
}

// CSV of another program's making, row by row.
class CsvWriter
{
public:
    CsvWriter(Writer& w, const CsvForm& form, std::vector<Column> columns)
        : m_w(w), m_form(form), m_columns(std::move(columns))
    {}

    bool has(Column c) const
    {
        return std::find(m_columns.begin(), m_columns.end(), c) != m_columns.end();
    }

    void pad()
    {
        if (m_form.pad && m_w.chance(3)) {
            m_w.blanks(m_form.separator != '\t');
        }
    }

    // A field of a column the reader ignores; it may hold a line break too.
    QByteArray unknownValue()
    {
        static const std::array<const char*, 7> kValues{"",   "x",          "a,b",   "say \"hi\"",
                                                        "#3", "two\nlines", "a;b\tc"};
        return kValues[size_t(m_w.below(int(kValues.size())))];
    }

    // One row; a '\n' in a field stands for a line break in it, which is
    // then quoted, and kBadQuotes for a field of bad quotes.
    void row(QList<QByteArray> fields, bool mayCut = true)
    {
        while (mayCut && m_form.cutRows && fields.size() > 1 && fields.back().isEmpty()) {
            fields.removeLast();
        }
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                m_w.put(QByteArray(1, m_form.separator));
            }
            pad();
            const QByteArray& field = fields[i];
            if (field == kBadQuotes) {
                m_w.put("\"closed\"early");
            } else if (field.contains('\n')) {
                const qsizetype at = field.indexOf('\n');
                m_w.put(quoted(field.first(at)).chopped(1));
                m_w.lineBreak();
                m_w.put(quoted(field.sliced(at + 1)).sliced(1));
            } else {
                m_w.put(m_form.quoteAll || needsQuotes(field, m_form.separator) ? quoted(field)
                                                                                : field);
            }
            pad();
        }
        m_w.lineBreak();
    }

    // The fields of a record, in the columns' order.
    QList<QByteArray> fieldsOf(const Record& r)
    {
        QList<QByteArray> fields;
        for (const Column c : m_columns) {
            if (c == Mac) {
                fields.append(m_w.macText(r.mac));
            } else if (c == Checked) {
                static const std::array<const char*, 4> kYes{"1", "TRUE", "true", "True"};
                static const std::array<const char*, 4> kNo{"0", "FALSE", "false", ""};
                fields.append(r.checked ? kYes[size_t(m_w.below(4))] : kNo[size_t(m_w.below(4))]);
            } else {
                fields.append(c == Unknown ? unknownValue() : valueOf(r, c));
            }
        }
        return fields;
    }

    // What the reader must give for a record written as a row.
    Record expected(const Record& r, int line) const
    {
        Record e;
        e.line = line;
        e.mac = r.mac;
        e.name = has(Name) ? r.name : QByteArray();
        e.checked = has(Checked) && r.checked;
        e.host = has(Host) ? r.host : QByteArray();
        e.port = has(Port) ? r.port : QByteArray();
        e.password = has(Password) ? r.password : QByteArray();
        e.ip = has(Ip) ? r.ip : QByteArray();
        return e;
    }

    // A row with one fault, and the problem it must give.
    Problem badRow(const Record& r)
    {
        const int line = m_w.line();
        QList<QByteArray> fields = fieldsOf(r);
        const auto at = [this](Column c) {
            return std::find(m_columns.begin(), m_columns.end(), c) - m_columns.begin();
        };
        for (const Column c : {Name, Host, Port, Password, Ip}) {
            if (has(c) && m_w.chance(2)) {
                fields[at(c)] = "a\nb";
                row(fields);
                return {line, Fault::LineBreak, kColumnNames[size_t(c)]};
            }
        }
        switch (m_w.below(4)) {
        case 0:
            if (has(Checked)) {
                fields[at(Checked)] = "yes";
                row(fields);
                return {line, Fault::BadChecked, "yes"};
            }
            break;
        case 1:
            // Something in the row, but no MAC.
            if (m_columns.size() > 1) {
                for (qsizetype i = 0; i < fields.size(); ++i) {
                    fields[i] = m_columns[size_t(i)] == Mac ? QByteArray() : QByteArray("0");
                }
                row(fields);
                return {line, Fault::NoMac, {}};
            }
            break;
        case 2:
            // One field more than the header names.
            fields.append("extra");
            row(fields, false);
            return {line, Fault::TooManyFields, {}};
        default:
            fields.append(kBadQuotes);
            row(fields, false);
            return {line, Fault::BadQuotes, {}};
        }
        fields[at(Mac)] = "zz:00:20:01:02:03";
        row(fields);
        return {line, Fault::BadMac, "zz:00:20:01:02:03"};
    }

private:
    Writer& m_w;
    CsvForm m_form;
    std::vector<Column> m_columns;
};

// A column's name as a tool may write it: any case, and maybe a blank, '-' or
// '_' inside, which the reader passes over.
QByteArray spelled(Writer& w, const QByteArray& name)
{
    QByteArray out = w.randomCase(name);
    if (out.size() > 1 && w.chance(2)) {
        static const std::array<char, 3> kFillers{' ', '-', '_'};
        out.insert(1 + w.below(int(out.size()) - 1), kFillers[size_t(w.below(3))]);
    }
    return out;
}

// The records as CSV of another program's making; the reader must give them
// back on the lines they were written, and a problem for each bad row.
void checkCsvForms(const std::vector<Record>& records, const QByteArray& commentText,
                   FuzzedDataProvider& choice)
{
    const auto a = choice.ConsumeIntegral<std::uint8_t>();
    const auto b = choice.ConsumeIntegral<std::uint8_t>();
    const auto seed = choice.ConsumeIntegral<std::uint32_t>();
    Writer w(kLineEnds[size_t((a >> 1) % 3)], seed);
    CsvForm form;
    form.separator = ",;\t"[w.below(3)];
    form.quoteAll = a & 0x08;
    form.pad = a & 0x10;
    form.cutRows = a & 0x20;
    const bool quotedHeader = a & 0x40;
    if (a & 0x01) {
        w.put(kBom);
    }

    // MAC and a choice of the others, in an order of their own.
    std::vector<Column> columns{Mac};
    for (int c = Name; c <= Ip; ++c) {
        if (b & (1 << (c - 1))) {
            columns.push_back(Column(c));
        }
    }
    for (int i = w.below(3); i > 0; --i) {
        columns.push_back(Unknown);
    }
    std::shuffle(columns.begin(), columns.end(), std::minstd_rand(seed));
    // A header of one column names no separator: the reader takes ','.
    if (columns.size() == 1) {
        form.separator = ',';
    }
    // The MAC's name first: Kea's "hwaddr" makes "address" the IP's, and a
    // client id is no MAC beside a column that is.
    const QList<QByteArray>& macNames = kColumnAliases[Mac];
    const QByteArray macName = macNames[w.below(int(macNames.size()))];
    const bool kea = macName == "hwaddr";
    QList<QByteArray> decoys{kUnknownNames.begin(), kUnknownNames.end()};
    if (!kea) {
        decoys << "address";
    }
    if (macName != "ClientId") {
        decoys << "client_id";
    }
    QList<QByteArray> header;
    for (const Column c : columns) {
        if (c == Unknown) {
            header.append(spelled(w, decoys[w.below(int(decoys.size()))]));
        } else if (c == Mac) {
            header.append(spelled(w, macName));
        } else if (c == Ip && kea && w.chance(4)) {
            header.append(spelled(w, "address"));
        } else {
            const QList<QByteArray>& names = kColumnAliases[size_t(c)];
            header.append(spelled(w, names[w.below(int(names.size()))]));
        }
    }
    // A line whose first byte is '#' is a comment, not the header; after
    // empty names, and tabs that are cut as blanks there, any name can be first.
    for (QByteArray& name : header) {
        if (!quotedHeader && name.startsWith('#')) {
            name.prepend('x');
        }
    }

    // Comments and blank lines before the header.
    for (int i = (b >> 6); i > 0; --i) {
        if (w.chance(4)) {
            w.blanks();
        }
        w.put("# " + commentText); // no NUL second: that is UTF-16's
        w.lineBreak();
        maybeBlankLine(w, false, form.separator);
    }
    // Tabs around the header's fields would make a tab its separator too.
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (form.pad && w.chance(2)) {
            w.blanks(false);
        }
        w.put((i ? QByteArray(1, form.separator) : QByteArray()) +
              (quotedHeader ? quoted(header[i]) : header[i]));
    }
    w.lineBreak();

    CsvWriter csv(w, form, columns);
    std::vector<Record> expected;
    std::vector<Problem> problems;
    for (const Record& r : records) {
        maybeBlankLine(w, true, form.separator);
        if (w.chance(1)) {
            problems.push_back(csv.badRow(r));
        }
        const int line = w.line();
        csv.row(csv.fieldsOf(r));
        expected.push_back(csv.expected(r, line));
    }
    expectRead(Format::Csv, w.file(a & 0x80), expected, problems);
}

// A name as one word: blanks, and what would end the line's words, made '_'.
QByteArray oneWord(QByteArray name)
{
    for (char& c : name) {
        if (isBlank(c) || c == '#' || c == ',') {
            c = '_';
        }
    }
    return name;
}

// The records as an ethers file made by hand: a name is one word, and the
// line may go on with more words and a comment; now and then an address in
// the name's place.
void checkEthersForm(const std::vector<Record>& records, QByteArray commentText,
                     FuzzedDataProvider& choice)
{
    const auto a = choice.ConsumeIntegral<std::uint8_t>();
    const auto seed = choice.ConsumeIntegral<std::uint32_t>();
    Writer w(kLineEnds[size_t((a >> 1) % 3)], seed);
    if (a & 0x01) {
        w.put(kBom);
    }
    // A comma-separated field "MAC" would make the first line a CSV header.
    commentText.replace(',', ';');
    const auto comment = [&] {
        if (w.chance(4)) {
            w.blanks();
        }
        w.put("# " + commentText); // no NUL second: that is UTF-16's
    };
    std::vector<Record> expected;
    std::vector<Problem> problems;
    for (const Record& r : records) {
        if (w.chance(2)) {
            if (w.chance(4)) {
                comment();
            }
            w.lineBreak();
        }
        // After the first machine: the first line tells what the file is.
        if (!expected.empty() && w.chance(1)) {
            problems.push_back({w.line(), Fault::BadMac, "001A2B3C4D5"});
            w.put("001A2B3C4D5 short");
            w.lineBreak();
        }
        QByteArray name = oneWord(r.name);
        if (w.chance(1)) {
            name = "10.250." + QByteArray::number(w.below(256)) + '.' +
                   QByteArray::number(w.below(256));
        }
        if (w.chance(2)) {
            w.blanks();
        }
        w.put(w.macText(r.mac));
        if (!name.isEmpty()) {
            w.blanks();
            w.put(name);
            if (w.chance(2)) {
                w.blanks();
                w.put("alias.example.org");
            }
        }
        if (w.chance(2)) {
            comment();
        } else if (w.chance(2)) {
            w.blanks();
        }
        Record e;
        e.line = w.line();
        e.mac = r.mac;
        e.name = name;
        e.nameIsAddress = isAddressName(name);
        e.ip = e.nameIsAddress ? name : QByteArray();
        expected.push_back(e);
        w.lineBreak();
    }
    expectRead(Format::Ethers, w.file(a & 0x80), expected, problems);
}

// A word of IPv4 for a lease: the record's address where it is one word.
QByteArray leaseAddress(Writer& w, const QByteArray& ip)
{
    const bool word =
        !ip.isEmpty() && !ip.contains(':') && std::none_of(ip.begin(), ip.end(), [](char c) {
            return isBlank(c) || c == '\f' || c == '\v' || c == '{' || c == '}' || c == ';' ||
                   c == ',' || c == '"' || c == '#';
        });
    return word ? ip : "10.250.0." + QByteArray::number(w.below(256));
}

// The records as dnsmasq writes its leases, the server's DUID perhaps first,
// DHCPv6 leases among them that name no machine, and lines of no lease.
void checkDnsmasqForm(const std::vector<Record>& records, std::uint32_t seed)
{
    Writer w(kLineEnds[seed % 3], seed);
    if (seed & 0x10) {
        w.put(kBom);
    }
    if (w.chance(4)) {
        w.put("duid 00:01:00:01:2c:1f:aa:bb:02:00:00:00:00:01");
        w.lineBreak();
    }
    std::vector<Record> expected;
    std::vector<Problem> problems;
    const auto separator = [&w] { w.blanks(); };
    for (const Record& r : records) {
        // After the first line: it tells what the file is.
        if (w.line() > 1 && w.chance(1)) {
            switch (w.below(4)) {
            case 0:
                w.put("1798797600 305419896 fd00::5 v6 00:01:00:01:2c:1f:aa:bb");
                break;
            case 1:
                w.put("");
                break;
            case 2:
                problems.push_back({w.line(), Fault::NotALease, {}});
                w.put("1798797600 00:1a:2b:3c:4d:5e 10.250.0.2");
                break;
            default:
                problems.push_back({w.line(), Fault::BadMac, "zz:00:20:01:02:03"});
                w.put("1798797600 zz:00:20:01:02:03 10.250.0.2 bad *");
                break;
            }
            w.lineBreak();
        }
        if (w.chance(2)) {
            w.blanks();
        }
        const QByteArray ip = leaseAddress(w, r.ip);
        const QByteArray name = oneWord(r.name);
        w.put(QByteArray::number(1798797600 + w.below(100000)));
        separator();
        w.put(w.macText(r.mac));
        separator();
        w.put(ip);
        separator();
        w.put(name.isEmpty() ? QByteArray("*") : name);
        if (w.chance(6)) {
            separator();
            w.put(w.chance(4) ? QByteArray("*") : "01:" + w.macText(r.mac));
        }
        if (w.chance(2)) {
            w.blanks();
        }
        Record e;
        e.line = w.line();
        e.mac = r.mac;
        e.name = name == "*" ? QByteArray() : name;
        e.ip = ip;
        expected.push_back(e);
        w.lineBreak();
    }
    expectRead(Format::DnsmasqLeases, w.file(seed & 0x20), expected, problems);
}

bool isDhcpdWord(const QByteArray& text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](char c) {
        return isBlank(c) || hasLineBreak(QByteArray(1, c)) || c == '\f' || c == '\v' || c == '{' ||
               c == '}' || c == ';' || c == ',' || c == '"' || c == '#';
    });
}

QByteArray dhcpdString(const QByteArray& text)
{
    QByteArray out = text;
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

// dhcpd's files token by token, whatever space lies between: blanks, line
// breaks, comments.
class DhcpdWriter
{
public:
    explicit DhcpdWriter(Writer& w) : m_w(w) {}

    void space()
    {
        switch (m_w.below(8)) {
        case 0:
            m_w.lineBreak();
            break;
        case 1:
            m_w.put(" # } { ; \"");
            m_w.lineBreak();
            break;
        case 2:
            m_w.blanks();
            m_w.lineBreak();
            m_w.blanks();
            break;
        default:
            m_w.blanks();
        }
    }
    // A token, with space before it unless it is punctuation that needs none.
    void token(const QByteArray& text, bool spaced = true)
    {
        if (spaced || m_w.chance(4)) {
            space();
        }
        m_w.put(text);
    }
    // Statements no machine is in, at any depth.
    void noise(int depth)
    {
        static const std::array<const char*, 6> kStatements{
            "binding state active;",      "starts 4 2027/01/01 10:00:00;",
            "uid \"\\001\\000\\340{}\";", "option domain-name \"lab;#\";",
            "set ddns-fwd-name = \"x\";", "range 10.250.0.100 10.250.0.200;"};
        if (m_w.chance(2)) {
            token(kStatements[size_t(m_w.below(int(kStatements.size())))]);
        }
        if (depth < 3 && m_w.chance(1)) {
            token(m_w.chance(4) ? "on expiry" : "pool");
            token("{", false);
            noise(depth + 1);
            token("}", false);
        }
    }

private:
    Writer& m_w;
};

// The records as dhcpd's leases and host declarations, in subnets and groups
// among other statements; hosts without hardware and MACs that are none.
void checkDhcpdForm(const std::vector<Record>& records, std::uint32_t seed)
{
    Writer w(kLineEnds[seed % 3], seed);
    DhcpdWriter d(w);
    if (seed & 0x10) {
        w.put(kBom);
    }
    // The first line that holds something tells what the file is.
    if (w.chance(4)) {
        w.put("# The format of this file is documented in the dhcpd.leases(5) manual page.");
        w.lineBreak();
    }
    static const std::array<const char*, 3> kFirst{"authoring-byte-order little-endian;",
                                                   "ddns-update-style none;",
                                                   "server-duid \"\\000\\001;\";"};
    w.put(kFirst[size_t(w.below(3))]);
    w.lineBreak();
    std::vector<Record> expected;
    std::vector<Problem> problems;
    int open = 0; // groups and subnets around the declarations
    for (const Record& r : records) {
        d.noise(1);
        if (open < 3 && w.chance(1)) {
            d.token(w.chance(4) ? "group" : "subnet 10.250.0.0 netmask 255.255.255.0");
            d.token("{", false);
            ++open;
        } else if (open > 0 && w.chance(2)) {
            d.token("}", false);
            --open;
        }
        const bool lease = w.chance(4);
        const int fault = w.chance(1) ? w.below(3) : -1; // no hardware, a bad MAC, a free lease
        d.space();
        Record e;
        e.line = w.line();
        e.mac = r.mac;
        QByteArray name;
        if (lease) {
            e.ip = leaseAddress(w, r.ip);
            w.put("lease");
            d.token(e.ip);
        } else {
            w.put("host");
            d.token(isDhcpdWord(r.name) && w.chance(4) ? r.name : dhcpdString(r.name));
            e.name = r.name;
        }
        d.token("{", false);
        d.noise(1);
        if (fault != 0 && fault != 2) {
            d.token("hardware");
            d.token("ethernet");
            d.space();
            const int line = w.line();
            const QByteArray mac = fault == 1 ? QByteArray("zz:00:20:01:02:03") : w.macText(r.mac);
            w.put(mac);
            if (fault == 1) {
                problems.push_back({line, Fault::BadMac, mac});
            }
            d.token(";", false);
        } else if (!lease) {
            problems.push_back({e.line, Fault::NoMac, {}});
        }
        d.noise(1);
        if (lease && w.chance(6)) {
            d.token("client-hostname");
            d.token(dhcpdString(r.name));
            d.token(";", false);
            e.name = r.name;
        } else if (!lease && isDhcpdWord(r.ip) && w.chance(6)) {
            d.token("fixed-address");
            d.token(r.ip);
            if (w.chance(2)) {
                d.token(",", false);
                d.token("10.250.0.9");
            }
            d.token(";", false);
            e.ip = r.ip;
        }
        d.noise(1);
        d.token("}", false);
        if (fault < 0) {
            expected.push_back(e);
        }
    }
    for (; open > 0; --open) {
        d.token("}", false);
    }
    w.lineBreak();
    expectRead(Format::Dhcpd, w.file(seed & 0x20), expected, problems);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::array<std::uint8_t, 12> choices{};
    for (std::uint8_t& c : choices) {
        c = input.ConsumeIntegral<std::uint8_t>();
    }
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QByteArray file(bytes.data(), qsizetype(bytes.size()));

    const MachineListFile list = MachineListFile::read(file);
    checkAnyFile(file, list, kLineEnds[choices.front() % 3]);

    // Written again: at most 32 of them, then names of any bytes, made of
    // the file's lines, which the reader need not have taken.
    std::vector<Record> records(list.records().begin(),
                                list.records().begin() +
                                    std::min<qsizetype>(32, qsizetype(list.records().size())));
    if (records.empty()) {
        records.push_back({0, "001A2B3C4D5E", "Server", true, "127.0.0.1", "9", "a1b2c3d4e5f6",
                           "127.0.0.2", "lab,first floor"});
    }
    const QList<QByteArray> lines = withLineEnds(file, "\n").split('\n');
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 8); ++i) {
        Record r;
        r.mac = QByteArray::number(0xA00000000000LL + i, 16).toUpper();
        r.name = trimmed(lines[i].first(std::min<qsizetype>(lines[i].size(), 200)));
        r.checked = i % 2;
        records.push_back(r);
    }
    checkProgramsCsv(records, choices.front() / 3 % 2);
    // A comment's text from the file, line breaks made blanks.
    QByteArray comment = file.first(std::min<qsizetype>(file.size(), 40));
    comment.replace('\r', ' ').replace('\n', ' ');
    FuzzedDataProvider choice(choices.data(), choices.size());
    checkCsvForms(records, comment, choice);
    checkEthersForm(records, comment, choice);
    // The last choice, and the others mixed, pick the lease files' forms.
    std::uint32_t seed = 2166136261u;
    for (const std::uint8_t c : choices) {
        seed = (seed ^ c) * 16777619u;
    }
    checkDnsmasqForm(records, seed);
    checkDhcpdForm(records, seed ^ 0x5bd1e995u);
    return 0;
}
