#include "MachineListTransfer.h"

#include "LocalText.h"
#include "MachineList.h"

#include <QSet>

#include <utility>

namespace {

QByteArray upperAscii(QByteArrayView text)
{
    QByteArray upper = text.toByteArray();
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

} // namespace

MachineListTransfer::ImportResult
MachineListTransfer::append(MachineList& list, const std::vector<MachineListFile::Record>& records)
{
    ImportResult result;
    QSet<QByteArray> known;
    known.reserve(list.entryCount() + qsizetype(records.size()));
    for (int i = 0; i < list.entryCount(); ++i)
        known.insert(upperAscii(list.entry(i).mac));
    std::vector<MachineEntry> entries;
    for (const MachineListFile::Record& record : records) {
        if (known.contains(record.mac)) {
            ++result.skipped;
            continue;
        }
        const std::optional<QByteArray> name = LocalText::fromUtf8(record.name);
        if (!name) {
            result.problems.push_back(MachineListFile::Problem{
                record.line, MachineListFile::Fault::NameNotInCodePage, record.name});
            continue;
        }
        known.insert(record.mac);
        MachineEntry entry = MachineEntry::fromParts(record.mac, *name);
        entry.checked = record.checked;
        entries.push_back(std::move(entry));
    }
    result.added = int(entries.size());
    list.appendEntries(std::move(entries));
    return result;
}

MachineListTransfer::ExportResult MachineListTransfer::exportCsv(const MachineList& list)
{
    ExportResult result;
    std::vector<MachineListFile::Record> records;
    records.reserve(size_t(list.entryCount()));
    for (int i = 0; i < list.entryCount(); ++i) {
        const MachineEntry& entry = list.entry(i);
        const std::optional<QByteArray> name = LocalText::toUtf8(entry.name);
        if (!name) {
            result.problems.push_back(MachineListFile::Problem{
                i + 1, MachineListFile::Fault::NameNotInCodePage, entry.name});
            continue;
        }
        MachineListFile::Record record;
        record.line = i + 1;
        record.mac = entry.mac;
        record.name = *name;
        record.checked = entry.checked;
        records.push_back(std::move(record));
    }
    result.exported = int(records.size());
    result.csv = MachineListFile::csv(records, false);
    return result;
}
