#include "DnsmasqLeases.h"

#include "core/text/AsciiText.h"
#include "core/text/LineReader.h"

#include <QList>

#include <algorithm>

namespace {

bool isDecimal(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isServerDuid(const QList<QByteArrayView>& words)
{
    return words.size() == 2 && words.first() == "duid";
}

} // namespace

bool DnsmasqLeases::looksLikeFirstLine(QByteArrayView line)
{
    const QList<QByteArrayView> words = blankSeparatedWords(line);
    if (isServerDuid(words))
        return true;
    return (words.size() == 4 || words.size() == 5) && isDecimal(words.at(0)) &&
           (MachineListFile::macPartOf(words.at(1)) || words.at(2).contains(':'));
}

void DnsmasqLeases::read(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
                         std::vector<MachineListFile::Problem>& problems)
{
    using Problem = MachineListFile::Problem;
    using Fault = MachineListFile::Fault;
    LineReader lines(bytes);
    QByteArrayView line;
    while (lines.next(line)) {
        const QByteArrayView text = trimmedBlanks(line);
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        const QList<QByteArrayView> words = blankSeparatedWords(text);
        if (isServerDuid(words))
            continue;
        if ((words.size() != 4 && words.size() != 5) || !isDecimal(words.first())) {
            problems.push_back(Problem{lines.number(), Fault::NotALease, {}});
            continue;
        }
        if (words.at(2).contains(':'))
            continue;
        const std::optional<QByteArray> mac = MachineListFile::macPartOf(words.at(1));
        if (!mac) {
            problems.push_back(Problem{lines.number(), Fault::BadMac, words.at(1).toByteArray()});
            continue;
        }
        MachineListFile::Record record;
        record.line = lines.number();
        record.mac = *mac;
        record.ip = words.at(2).toByteArray();
        if (words.at(3) != "*")
            record.name = words.at(3).toByteArray();
        records.push_back(std::move(record));
    }
}
