#include "MachineListFile.h"

#include "Csv.h"
#include "Ethers.h"

#include "core/text/AsciiText.h"
#include "core/text/HexDigit.h"
#include "core/text/LineReader.h"

#include <QList>

#include <array>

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

QByteArray upperColumnName(int column)
{
    return QByteArray(kColumnNames[size_t(column)]).toUpper();
}

// The first line that holds anything but a comment: a CSV file's header.
struct FirstLine
{
    qsizetype at; // the end of the bytes when there is none
    int number;
    QByteArrayView text;
};

FirstLine firstLine(QByteArrayView bytes)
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

// The file is CSV when its first line that holds anything names a column MAC.
bool looksLikeCsv(QByteArrayView bytes)
{
    const QByteArrayView text = firstLine(bytes).text;
    for (const QByteArrayView field : QByteArray(text.toByteArray()).split(',')) {
        QByteArrayView name = trimmedBlanks(field);
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = trimmedBlanks(name.sliced(1, name.size() - 2));
        if (sameLetters(name, "MAC"))
            return true;
    }
    return false;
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
    if (looksLikeCsv(text))
        file.readCsv(text);
    else
        readEthers(text, file.m_records, file.m_problems);
    return file;
}

void MachineListFile::readCsv(QByteArrayView bytes)
{
    m_format = Format::Csv;
    // The comment lines before the header are lines, not CSV: a quote in one
    // opens nothing, and a header's quoted "#" is no comment.
    const FirstLine header = firstLine(bytes);
    CsvReader reader(bytes.sliced(header.at), header.number);
    CsvRow row;
    std::array<int, ColumnCount> at;
    at.fill(-1);
    qsizetype headerSize = 0;
    if (reader.next(row)) {
        headerSize = qsizetype(row.fields.size());
        for (qsizetype i = 0; i < headerSize; ++i) {
            const QByteArray name = row.fields[size_t(i)].toUpper();
            for (int column = 0; column < ColumnCount; ++column) {
                if (name == upperColumnName(column) && at[size_t(column)] < 0)
                    at[size_t(column)] = int(i);
            }
        }
    }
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
        if (qsizetype(row.fields.size()) > headerSize) {
            problem(Fault::TooManyFields);
            continue;
        }
        const auto field = [&](Column column) {
            const int i = at[size_t(column)];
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
        m_records.push_back(Record{row.line, *mac, field(Name), *checked, field(Host), field(Port),
                                   field(Password), field(Ip), field(Groups)});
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
