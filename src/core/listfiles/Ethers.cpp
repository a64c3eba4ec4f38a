#include "Ethers.h"

#include "core/text/AsciiText.h"
#include "core/text/LineReader.h"

#include <QList>

#include <algorithm>

namespace {

// Four decimal numbers up to 255, as ethers writes an address; a leading
// zero would make it octal to the wake's own reader, so such a text is a name.
bool isDottedQuad(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray& part : parts) {
        const bool decimal = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!decimal || part.size() > 3 || (part.size() > 1 && part.front() == '0') ||
            part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

void readEthers(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
                std::vector<MachineListFile::Problem>& problems)
{
    LineReader lines(bytes);
    QByteArrayView line;
    while (lines.next(line)) {
        const qsizetype comment = line.indexOf('#');
        const QList<QByteArrayView> words =
            blankSeparatedWords(comment < 0 ? line : line.first(comment));
        if (words.isEmpty())
            continue;
        const std::optional<QByteArray> mac = MachineListFile::macPartOf(words.first());
        if (!mac) {
            problems.push_back(MachineListFile::Problem{
                lines.number(), MachineListFile::Fault::BadMac, words.first().toByteArray()});
            continue;
        }
        MachineListFile::Record record;
        record.line = lines.number();
        record.mac = *mac;
        if (words.size() > 1) {
            record.name = words.at(1).toByteArray();
            // The machine's own address: a reverse lookup may name it better.
            if (isDottedQuad(record.name)) {
                record.ip = record.name;
                record.nameIsAddress = true;
            }
        }
        records.push_back(std::move(record));
    }
}
