#include "Ethers.h"

#include "core/text/AsciiText.h"
#include "core/text/LineReader.h"

void readEthers(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
                std::vector<MachineListFile::Problem>& problems)
{
    LineReader lines(bytes);
    QByteArrayView line;
    while (lines.next(line)) {
        const qsizetype comment = line.indexOf('#');
        const QByteArrayView text = trimmedBlanks(comment < 0 ? line : line.first(comment));
        if (text.isEmpty())
            continue;
        qsizetype end = 0;
        while (end < text.size() && !isBlank(text.at(end)))
            ++end;
        const QByteArrayView macText = text.first(end);
        const QByteArrayView rest = trimmedBlanks(text.sliced(end));
        qsizetype nameEnd = 0;
        while (nameEnd < rest.size() && !isBlank(rest.at(nameEnd)))
            ++nameEnd;
        const std::optional<QByteArray> mac = MachineListFile::macPartOf(macText);
        if (!mac) {
            problems.push_back(MachineListFile::Problem{
                lines.number(), MachineListFile::Fault::BadMac, macText.toByteArray()});
            continue;
        }
        MachineListFile::Record record;
        record.line = lines.number();
        record.mac = *mac;
        record.name = rest.first(nameEnd).toByteArray();
        records.push_back(record);
    }
}
