/*
 * Carries machines between the list with its per-machine options, both in the local encoding, and
 * UTF-8 list files. Both directions convert a machine's name and values first and leave the whole
 * machine out, as a problem, when one of them will not convert. Import takes records already read
 * and changes list and options; export changes neither and hands its records to
 * MachineListFile::csv.
 */
#include "MachineListTransfer.h"

#include "LocalText.h"
#include "MachineList.h"
#include "MachineOptions.h"

#include <QSet>

#include <array>

#include <utility>

namespace {

// The list may hold MAC parts in any case, while a record's are upper case already, so append
// folds the list's side alone.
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

// Options are set record by record and the list grows once at the end, so the values are in place
// when views hear of the new rows.
MachineListTransfer::ImportResult
MachineListTransfer::append(MachineList& list, MachineOptions& options,
                            const std::vector<MachineListFile::Record>& records)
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
        // Value i belongs to option kAll[i], so the order host, port, password, ip has to follow
        // kAll.
        std::array<std::optional<QByteArray>, 4> values;
        const std::array<const QByteArray*, 4> fileValues{&record.host, &record.port,
                                                          &record.password, &record.ip};
        const QByteArray* lost = name ? nullptr : &record.name;
        // Stops at the first failure. With lost still null, the name and all four values are
        // there, which the dereferences below rely on.
        for (size_t i = 0; i < values.size() && !lost; ++i) {
            values[i] = LocalText::fromUtf8(*fileValues[i]);
            if (!values[i])
                lost = fileValues[i];
        }
        if (lost) {
            result.problems.push_back(MachineListFile::Problem{
                record.line, MachineListFile::Fault::NameNotInCodePage, *lost});
            continue;
        }
        // Noted after the conversion, so a record left out does not make a later one with the same
        // MAC count as skipped.
        known.insert(record.mac);
        MachineEntry entry = MachineEntry::fromParts(record.mac, *name);
        entry.checked = record.checked;
        entries.push_back(std::move(entry));
        for (size_t i = 0; i < values.size(); ++i) {
            // setValue takes an empty value as a removal; passing over it keeps a value the
            // options already hold for this MAC.
            if (!values[i]->isEmpty())
                options.setValue(MachineOptions::kAll[i], record.mac, *values[i]);
        }
    }
    result.added = int(entries.size());
    list.appendEntries(std::move(entries));
    return result;
}

MachineListTransfer::ExportResult MachineListTransfer::exportCsv(const MachineList& list,
                                                                 const MachineOptions& options)
{
    ExportResult result;
    bool withOptions = false;
    // Settled before the rows, as the header and the rows share one set of columns.
    for (const MachineOption option : MachineOptions::kAll)
        withOptions = withOptions || options.has(option);
    std::vector<MachineListFile::Record> records;
    records.reserve(size_t(list.entryCount()));
    for (int i = 0; i < list.entryCount(); ++i) {
        const MachineEntry& entry = list.entry(i);
        const std::optional<QByteArray> name = LocalText::toUtf8(entry.name);
        MachineListFile::Record record;
        const std::array<QByteArray*, 4> fileValues{&record.host, &record.port, &record.password,
                                                    &record.ip};
        const QByteArray* lost = name ? nullptr : &entry.name;
        for (size_t k = 0; k < fileValues.size() && withOptions && !lost; ++k) {
            const QByteArray value = options.value(MachineOptions::kAll[k], entry.mac);
            const std::optional<QByteArray> utf8 = LocalText::toUtf8(value);
            // A value that fails is reported under the entry's name.
            if (utf8)
                *fileValues[k] = *utf8;
            else
                lost = &entry.name;
        }
        if (lost) {
            result.problems.push_back(
                MachineListFile::Problem{i + 1, MachineListFile::Fault::NameNotInCodePage, *lost});
            continue;
        }
        record.line = i + 1;
        record.mac = entry.mac;
        record.name = *name;
        record.checked = entry.checked;
        records.push_back(std::move(record));
    }
    result.exported = int(records.size());
    result.csv = MachineListFile::csv(records, withOptions);
    return result;
}
