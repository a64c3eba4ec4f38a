#include "MachineListFile.h"

#include "Csv.h"
#include "DhcpdDeclarations.h"
#include "DnsmasqLeases.h"
#include "Ethers.h"

#include "core/text/AsciiText.h"
#include "core/text/HexDigit.h"
#include "core/text/LineReader.h"

#include <QList>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The text in upper case is that word: a header's column, a check mark.
bool sameLetters(QByteArrayView text, QByteArrayView upper)
{
    return upperAscii(text) == upper;
}

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// UTF-16 and UTF-32 by their byte order marks, or by a first character of
// ASCII in them: no UTF-8 text has a NUL there.
std::optional<MachineListFile::NotAList> wideEncodingOf(QByteArrayView b)
{
    using NotAList = MachineListFile::NotAList;
    if (b.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        b.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return NotAList::Utf32;
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF"))
        return NotAList::Utf16;
    if (b.size() >= 4 && ((isPrintableAscii(b[0]) && b[1] == 0 && b[2] == 0 && b[3] == 0) ||
                          (b[0] == 0 && b[1] == 0 && b[2] == 0 && isPrintableAscii(b[3]))))
        return NotAList::Utf32;
    if (b.size() >= 2 &&
        ((isPrintableAscii(b[0]) && b[1] == 0) || (b[0] == 0 && isPrintableAscii(b[1]))))
        return NotAList::Utf16;
    return std::nullopt;
}

std::optional<bool> checkMarkOf(QByteArrayView text)
{
    if (text.isEmpty() || text == "0" || sameLetters(text, "FALSE"))
        return false;
    if (text == "1" || sameLetters(text, "TRUE"))
        return true;
    return std::nullopt;
}

enum Column
{
    Mac,
    Name,
    Checked,
    Host,
    Port,
    Password,
    Ip,
    Groups,
    ColumnCount
};
constexpr std::array<const char*, ColumnCount> kColumnNames{
    "MAC", "Name", "Checked", "Host", "Port", "Password", "Ip", "Groups"};

// A header's name as it is compared: lower case, without blanks, '-' and '_'.
QByteArray headerKey(QByteArrayView name)
{
    QByteArray key;
    for (char c : name) {
        if (isBlank(c) || c == '-' || c == '_')
            continue;
        key.append(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c);
    }
    return key;
}

// The names spreadsheets, tools and DHCP servers give the columns, as keys.
struct ColumnName
{
    const char* key;
    Column column;
};
constexpr ColumnName kColumnKeys[] = {
    {"mac", Mac},
    {"macaddress", Mac},
    {"macaddr", Mac},
    {"physicaladdress", Mac},
    {"hardwareaddress", Mac},
    {"hwaddress", Mac},
    {"hwaddr", Mac},
    {"ethernetaddress", Mac},
    {"macadresse", Mac},
    {"adressemac", Mac},
    {"uniqueid", Mac},
    {"name", Name},
    {"hostname", Name},
    {"computer", Name},
    {"computername", Name},
    {"devicename", Name},
    {"checked", Checked},
    {"host", Host},
    {"port", Port},
    {"password", Password},
    {"ip", Ip},
    {"ipaddress", Ip},
    {"ipaddr", Ip},
    {"ipv4", Ip},
    {"ipv4address", Ip},
    {"clientipaddress", Ip},
    {"ipadresse", Ip},
    {"adresseip", Ip},
    {"groups", Groups},
};
// A DHCP server's client id is the MAC where the file has no hardware address.
constexpr const char* kClientIdKey = "clientid";
// Kea's lease file names its IP column "address", beside "hwaddr".
constexpr const char* kKeaAddressKey = "address";

struct Header
{
    char separator = ',';
    qsizetype size = 0;
    qsizetype named = 0; // fields that are not empty
    std::array<int, ColumnCount> at{};
};

Header headerOf(const std::vector<QByteArray>& fields, char separator)
{
    Header header;
    header.separator = separator;
    header.size = qsizetype(fields.size());
    header.at.fill(-1);
    std::vector<QByteArray> keys;
    for (const QByteArray& field : fields) {
        keys.push_back(headerKey(field));
        header.named += field.isEmpty() ? 0 : 1;
    }
    const bool kea = std::find(keys.begin(), keys.end(), "hwaddr") != keys.end();
    const auto take = [&header](Column column, size_t i) {
        if (header.at[size_t(column)] < 0)
            header.at[size_t(column)] = int(i);
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        for (const ColumnName& name : kColumnKeys) {
            if (keys[i] == name.key)
                take(name.column, i);
        }
        if (kea && keys[i] == kKeaAddressKey)
            take(Ip, i);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == kClientIdKey)
            take(Mac, i);
    }
    return header;
}

// The first line that holds anything but a comment: it tells the format, and
// is a CSV file's header.
struct FirstLine
{
    qsizetype at; // the end of the bytes when there is none
    int number;
    QByteArrayView text;
};

FirstLine firstLineOf(QByteArrayView bytes)
{
    LineReader lines(bytes);
    QByteArrayView line;
    for (qsizetype at = 0; lines.next(line); at = lines.position()) {
        const QByteArrayView text = trimmedBlanks(line);
        if (!text.isEmpty() && !text.startsWith('#'))
            return FirstLine{at, lines.number(), text};
    }
    return FirstLine{bytes.size(), 0, {}};
}

struct HeaderSearch
{
    std::optional<Header> header; // the separator that gives a MAC column
    bool hasFields = false;       // some separator makes it more than one field
};

// Of the separators that give the first line a MAC column, the one that
// gives it the most fields that are not empty, then the most fields; ','
// before ';' before a tab.
HeaderSearch findHeader(QByteArrayView bytes, const FirstLine& first)
{
    HeaderSearch search;
    for (const char separator : {',', ';', '\t'}) {
        CsvReader reader(bytes.sliced(first.at), first.number, separator);
        CsvRow row;
        if (!reader.next(row))
            continue;
        search.hasFields = search.hasFields || row.fields.size() > 1;
        const Header header = headerOf(row.fields, separator);
        if (header.at[Mac] >= 0 &&
            (!search.header || std::pair(header.named, header.size) >
                                   std::pair(search.header->named, search.header->size)))
            search.header = header;
    }
    return search;
}

bool looksLikeEthers(const FirstLine& first)
{
    const qsizetype comment = first.text.indexOf('#');
    const QList<QByteArrayView> words =
        blankSeparatedWords(comment < 0 ? first.text : first.text.first(comment));
    return !words.isEmpty() && MachineListFile::macPartOf(words.first()).has_value();
}

} // namespace

std::optional<QByteArray> MachineListFile::macPartOf(QByteArrayView text)
{
    QByteArray digits;
    digits.reserve(12);
    const auto appendUpper = [&digits](char c) {
        digits.append(c >= 'a' && c <= 'f' ? static_cast<char>(c - 0x20) : c);
    };
    if (!text.contains(':') && !text.contains('-')) {
        if (text.size() != 12)
            return std::nullopt;
        for (char c : text) {
            if (hexDigitValue(c) < 0)
                return std::nullopt;
            appendUpper(c);
        }
        return digits;
    }
    const char separator = text.contains(':') ? ':' : '-';
    const QList<QByteArray> groups = text.toByteArray().split(separator);
    if (groups.size() != 6)
        return std::nullopt;
    for (const QByteArray& group : groups) {
        if (group.isEmpty() || group.size() > 2)
            return std::nullopt;
        if (group.size() == 1)
            digits.append('0');
        for (char c : group) {
            if (hexDigitValue(c) < 0)
                return std::nullopt;
            appendUpper(c);
        }
    }
    return digits;
}

MachineListFile MachineListFile::read(QByteArrayView bytes)
{
    MachineListFile file;
    const QByteArrayView text = withoutByteOrderMark(bytes);
    if (const std::optional<NotAList> wide = wideEncodingOf(text)) {
        file.m_format = Format::NotAList;
        file.m_notAList = *wide;
        return file;
    }
    const FirstLine first = firstLineOf(text);
    file.m_firstLine = first.text.toByteArray();
    // Nothing but comments: an ethers file of no machine yet.
    if (first.text.isEmpty()) {
        file.m_format = Format::Ethers;
        return file;
    }
    // Lines that start with a MAC or a lease's expiry are no header, whatever
    // a separator would make of the words after it.
    if (looksLikeEthers(first)) {
        file.m_format = Format::Ethers;
        readEthers(text, file.m_records, file.m_problems);
        return file;
    }
    if (DnsmasqLeases::looksLikeFirstLine(first.text)) {
        file.m_format = Format::DnsmasqLeases;
        DnsmasqLeases::read(text, file.m_records, file.m_problems);
        return file;
    }
    const HeaderSearch search = findHeader(text, first);
    if (search.header) {
        file.readCsv(text, search.header->separator);
    } else if (DhcpdDeclarations::looksLikeFirstLine(first.text)) {
        file.m_format = Format::Dhcpd;
        DhcpdDeclarations::read(text, file.m_records, file.m_problems);
    } else {
        file.m_format = Format::NotAList;
        file.m_notAList = search.hasFields ? NotAList::NoMacColumn : NotAList::NoMacAddress;
    }
    return file;
}

void MachineListFile::readCsv(QByteArrayView bytes, char separator)
{
    m_format = Format::Csv;
    // The comment lines before the header are lines, not CSV: a quote in one
    // opens nothing, and a header's quoted "#" is no comment.
    const FirstLine first = firstLineOf(bytes);
    CsvReader reader(bytes.sliced(first.at), first.number, separator);
    CsvRow row;
    reader.next(row);
    const Header header = headerOf(row.fields, separator);
    while (reader.next(row)) {
        if (isEmptyRow(row))
            continue;
        const auto problem = [this, &row](Fault fault, const QByteArray& text = {}) {
            m_problems.push_back(Problem{row.line, fault, text});
        };
        if (row.badQuotes) {
            problem(Fault::BadQuotes);
            continue;
        }
        if (qsizetype(row.fields.size()) > header.size) {
            problem(Fault::TooManyFields);
            continue;
        }
        const auto field = [&](Column column) {
            const int i = header.at[size_t(column)];
            return i >= 0 && size_t(i) < row.fields.size() ? row.fields[size_t(i)] : QByteArray();
        };
        const QByteArray macText = field(Mac);
        if (macText.isEmpty()) {
            problem(Fault::NoMac);
            continue;
        }
        const std::optional<QByteArray> mac = macPartOf(macText);
        if (!mac) {
            problem(Fault::BadMac, macText);
            continue;
        }
        const std::optional<bool> checked = checkMarkOf(field(Checked));
        if (!checked) {
            problem(Fault::BadChecked, field(Checked));
            continue;
        }
        // The settings file holds one line per value.
        bool lineBreak = false;
        for (const Column column : {Name, Host, Port, Password, Ip, Groups}) {
            const QByteArray value = field(column);
            if (value.contains('\r') || value.contains('\n')) {
                problem(Fault::LineBreak, kColumnNames[column]);
                lineBreak = true;
                break;
            }
        }
        if (lineBreak)
            continue;
        Record record;
        record.line = row.line;
        record.mac = *mac;
        record.name = field(Name);
        record.checked = *checked;
        record.host = field(Host);
        record.port = field(Port);
        record.password = field(Password);
        record.ip = field(Ip);
        record.groups = field(Groups);
        m_records.push_back(std::move(record));
    }
}

QByteArray MachineListFile::csv(const std::vector<Record>& records, bool withOptions,
                                bool withGroups)
{
    QByteArray out = withOptions ? "MAC,Name,Checked,Host,Port,Password,Ip" : "MAC,Name,Checked";
    out += withGroups ? ",Groups\r\n" : "\r\n";
    for (const Record& record : records) {
        out +=
            csvField(record.mac) + ',' + csvField(record.name) + ',' + (record.checked ? '1' : '0');
        if (withOptions) {
            for (const QByteArray* value :
                 {&record.host, &record.port, &record.password, &record.ip})
                out += ',' + csvField(*value);
        }
        if (withGroups)
            out += ',' + csvField(record.groups);
        out += "\r\n";
    }
    return out;
}
