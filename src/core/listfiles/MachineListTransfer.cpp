#include "MachineListTransfer.h"

#include "core/i18n/LocalText.h"
#include "core/ini/IniSyntax.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/text/AsciiText.h"
#include "core/text/HexDigit.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using Fault = MachineListFile::Fault;
using Problem = MachineListFile::Problem;
using Values = std::array<QByteArray, 4>;

// The faults of the values the check refuses, in the order of MachineOptions::kTargets.
constexpr std::array<Fault, 4> kRefusals{Fault::BadHost, Fault::BadPort, Fault::BadPassword,
                                         Fault::BadIp};

// What an import takes as the same MAC part: 12 hexadecimal digits, in any case.
bool isMacDigits(QByteArrayView text)
{
    return text.size() == 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

// What an import refuses of a machine whose name and values are as the list
// keeps them; `shown` are the values as the problem names them.
std::optional<Problem> refusal(int line, const QByteArray& name, const Values& values,
                               const Values& shown, const MachineListTransfer::ValueCheck& check)
{
    // A longer one comes back cut from the settings file.
    if (name.size() > IniSyntax::kMaxValueLength)
        return Problem{line, Fault::TooLong, "Name"};
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].size() > IniSyntax::kMaxValueLength)
            return Problem{line, Fault::TooLong, MachineListFile::kOptionColumns[i]};
    }
    const std::optional<MachineOption> refused = check ? check(values) : std::nullopt;
    if (!refused)
        return std::nullopt;
    // MachineOptions::kTargets is in the order of the option's values.
    const auto i = static_cast<size_t>(*refused);
    // The password never shows.
    return Problem{line, kRefusals[i],
                   kRefusals[i] == Fault::BadPassword ? QByteArray() : shown[i]};
}

} // namespace

MachineListTransfer::ImportResult
MachineListTransfer::append(MachineList& list, MachineOptions& options,
                            const std::vector<MachineListFile::Record>& records,
                            const ValueCheck& check)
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
        const Values fileValues{record.host, record.port, record.password, record.ip};
        Values values;
        const QByteArray* lost = name ? nullptr : &record.name;
        for (size_t i = 0; i < values.size() && !lost; ++i) {
            const std::optional<QByteArray> local = LocalText::fromUtf8(fileValues[i]);
            if (local)
                values[i] = *local;
            else
                lost = &fileValues[i];
        }
        const std::optional<QByteArray> groups = LocalText::fromUtf8(record.groups);
        if (!lost && !groups)
            lost = &record.groups;
        if (lost) {
            result.problems.push_back(
                Problem{record.line, MachineListFile::Fault::NameNotInCodePage, *lost});
            continue;
        }
        // A longer one comes back cut from the settings file.
        if (groups->size() > IniSyntax::kMaxValueLength) {
            result.problems.push_back(Problem{record.line, Fault::TooLong, "Groups"});
            continue;
        }
        if (std::optional<Problem> problem =
                refusal(record.line, *name, values, fileValues, check)) {
            result.problems.push_back(std::move(*problem));
            continue;
        }
        known.insert(record.mac);
        MachineEntry entry = MachineEntry::fromParts(record.mac, *name);
        entry.checked = record.checked;
        entries.push_back(std::move(entry));
        for (size_t i = 0; i < values.size(); ++i) {
            if (!values[i].isEmpty())
                options.setValue(MachineOptions::kTargets[i], record.mac, values[i]);
        }
        if (!groups->isEmpty())
            options.setValue(MachineOption::Groups, record.mac, *groups);
    }
    result.added = int(entries.size());
    list.appendEntries(std::move(entries));
    return result;
}

MachineListTransfer::ExportResult MachineListTransfer::exportCsv(const MachineList& list,
                                                                 const MachineOptions& options,
                                                                 const ValueCheck& check)
{
    ExportResult result;
    bool withOptions = false;
    for (const MachineOption option : MachineOptions::kTargets)
        withOptions = withOptions || options.has(option);
    const bool withGroups = options.has(MachineOption::Groups);
    std::vector<MachineListFile::Record> records;
    records.reserve(size_t(list.entryCount()));
    for (int i = 0; i < list.entryCount(); ++i) {
        const MachineEntry& entry = list.entry(i);
        // A hand-edited or older file's key: the import takes MAC addresses only.
        if (!isMacDigits(entry.mac)) {
            result.problems.push_back(Problem{i + 1, Fault::BadMac, entry.mac});
            continue;
        }
        const std::optional<QByteArray> name = LocalText::toUtf8(entry.name);
        MachineListFile::Record record;
        const std::array<QByteArray*, 4> fileValues{&record.host, &record.port, &record.password,
                                                    &record.ip};
        Values values;
        const QByteArray* lost = name ? nullptr : &entry.name;
        for (size_t k = 0; k < fileValues.size() && withOptions && !lost; ++k) {
            values[k] = options.value(MachineOptions::kTargets[k], entry.mac);
            const std::optional<QByteArray> utf8 = LocalText::toUtf8(values[k]);
            if (utf8)
                *fileValues[k] = *utf8;
            else
                lost = &entry.name;
        }
        if (withGroups && !lost) {
            const std::optional<QByteArray> groups =
                LocalText::toUtf8(options.value(MachineOption::Groups, entry.mac));
            if (groups)
                record.groups = *groups;
            else
                lost = &entry.name;
        }
        if (lost) {
            result.problems.push_back(Problem{i + 1, Fault::NameNotInCodePage, *lost});
            continue;
        }
        if (std::optional<Problem> problem = refusal(i + 1, entry.name, values, values, check)) {
            result.problems.push_back(std::move(*problem));
            continue;
        }
        record.line = i + 1;
        record.mac = entry.mac;
        record.name = *name;
        record.checked = entry.checked;
        result.withPasswords = result.withPasswords || !record.password.isEmpty();
        records.push_back(std::move(record));
    }
    result.exported = int(records.size());
    result.csv = MachineListFile::csv(records, withOptions, withGroups);
    return result;
}
