#include "Settings.h"

#include "core/i18n/LocalMessage.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniInteger.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/text/ShownText.h"

#include <stdexcept>

#include <utility>
#include <vector>

namespace {

const QByteArray kLast = QByteArrayLiteral("Last");
const QByteArray kMacList = QByteArrayLiteral("MacList");
const QByteArray kCheckList = QByteArrayLiteral("CheckList");
const QByteArray kTop = QByteArrayLiteral("Top");
const QByteArray kLeft = QByteArrayLiteral("Left");
const QByteArray kHost = QByteArrayLiteral("Host");
const QByteArray kMac = QByteArrayLiteral("Mac");
const QByteArray kName = QByteArrayLiteral("Name");
const QByteArray kWake = QByteArrayLiteral("Wake");
const QByteArray kRepeat = QByteArrayLiteral("Repeat");
const QByteArray kInterval = QByteArrayLiteral("Interval");

QByteArray sectionOf(MachineOption option)
{
    switch (option) {
    case MachineOption::WakeHost:
        return QByteArrayLiteral("HostList");
    case MachineOption::Port:
        return QByteArrayLiteral("PortList");
    case MachineOption::Password:
        return QByteArrayLiteral("PasswordList");
    case MachineOption::Groups:
        return QByteArrayLiteral("GroupList");
    case MachineOption::StatusAddress:
        break;
    }
    return QByteArrayLiteral("IpList");
}

// A missing key is the default; anything else must be an integer of the
// file's rule within the bounds.
int readBoundedInteger(const IniFile& file, const QByteArray& section, const QByteArray& key,
                       int defaultValue, int low, int high)
{
    // No value holds a line break: this one stands for a missing key.
    const QByteArray missing = QByteArrayLiteral("\n");
    const QByteArray text = file.readString(section, key, missing);
    if (text == missing)
        return defaultValue;
    int value = 0;
    if (!parseIniInteger(text, &value) || value < low || value > high) {
        throw std::runtime_error(localMessage(
            "Settings",
            QT_TRANSLATE_NOOP("Settings",
                              "Invalid value \"%1\" of %2 in [%3]: not a number from %4 to %5"),
            {escapedControls(text), key, section, QByteArray::number(low),
             QByteArray::number(high)}));
    }
    return value;
}

// Clears the list and appends an entry for every key of the section, in the
// order of their lines, unchecked. No events run in between, so one
// insertion is the same to anyone watching the list.
void readSectionIntoList(const IniFile& file, const QByteArray& section, MachineList& list)
{
    list.clearEntries();
    // Counted first, so that a long list is built in place, in no more
    // memory than it needs, and handed over whole.
    size_t count = 0;
    file.readSection(section, [&count](QByteArrayView, QByteArrayView) { ++count; });
    std::vector<MachineEntry> entries;
    entries.reserve(count);
    file.readSection(section, [&entries](QByteArrayView key, QByteArrayView value) {
        entries.push_back(MachineEntry::fromParts(key, value));
    });
    list.appendEntries(std::move(entries));
}

} // namespace

SavedWindow loadSettings(const std::filesystem::path& iniFileName, MachineList& list,
                         const EventPass& eventPass)
{
    MachineOptions options;
    WakeRounds rounds;
    return loadSettings(iniFileName, list, options, rounds, eventPass);
}

SavedWindow loadSettings(const std::filesystem::path& iniFileName, MachineList& list,
                         MachineOptions& options, WakeRounds& rounds, const EventPass& eventPass,
                         QByteArray* fileBytes)
{
    const IniFile file(iniFileName);
    // Checked before anything changes: a bad value leaves the run as it was.
    WakeRounds read;
    read.repeat = readBoundedInteger(file, kWake, kRepeat, 1, 1, 10);
    read.intervalMs = readBoundedInteger(file, kWake, kInterval, 100, 0, 10000);
    SavedWindow last;
    last.top = file.readInteger(kLast, kTop, -1);
    last.left = file.readInteger(kLast, kLeft, -1);
    last.hostText = file.readString(kLast, kHost, QByteArray(kDefaultHostText));
    last.macText = file.readString(kLast, kMac, QByteArray());
    last.nameText = file.readString(kLast, kName, QByteArray());

    readSectionIntoList(file, kMacList, list);
    for (int i = 0; i < list.entryCount(); ++i) {
        if (eventPass) {
            eventPass();
        }
        // The events may have removed entries.
        if (i >= list.entryCount()) {
            break;
        }
        list.setEntryChecked(i, file.readBool(kCheckList, list.entry(i).mac, false));
    }
    options.clear();
    for (const MachineOption option : MachineOptions::kAll) {
        // Room for an option of every entry once the section shows it has
        // any: such sections name the list's entries.
        bool reserved = false;
        // The store keeps the first line of a key, as reads of the file do.
        file.readSectionLines(sectionOf(option), [&](QByteArrayView key, QByteArrayView value) {
            if (!reserved) {
                options.reserve(option, list.entryCount());
                reserved = true;
            }
            options.loadValue(option, key, value, file.bytesRead());
        });
    }
    rounds = read;
    if (fileBytes)
        *fileBytes = file.bytesRead();
    return last;
}

void saveSettings(const std::filesystem::path& iniFileName, const SavedWindow& last,
                  MachineList& list, const EventPass& eventPass)
{
    MachineOptions unchanged;
    saveSettings(iniFileName, last, list, unchanged, eventPass);
}

void saveSettings(const std::filesystem::path& iniFileName, const SavedWindow& last,
                  MachineList& list, MachineOptions& options, const EventPass& eventPass,
                  QByteArray* fileBytes)
{
    // Exclusive from the read to the write: another copy's additions stay.
    IniFile file(iniFileName, IniFile::ForUpdate, fileBytes ? *fileBytes : QByteArray());
    file.writeInteger(kLast, kTop, last.top);
    file.writeInteger(kLast, kLeft, last.left);
    file.writeString(kLast, kHost, last.hostText);
    file.writeString(kLast, kName, last.nameText);
    file.writeString(kLast, kMac, last.macText);

    for (int i = 0; i < list.entryCount(); ++i) {
        if (eventPass) {
            eventPass();
        }
        if (i >= list.entryCount()) {
            break;
        }
        const MachineEntry& entry = list.entry(i);
        file.writeString(kMacList, entry.mac, entry.name);
        file.writeBool(kCheckList, entry.mac, entry.checked);
    }
    options.visitChanges(
        [&file](MachineOption option, const QByteArray& macPart, const QByteArray& value) {
            if (value.isNull())
                file.deleteKey(sectionOf(option), macPart);
            else
                file.writeString(sectionOf(option), macPart, value);
        });
    file.flush();
    if (fileBytes)
        *fileBytes = file.bytesOnDisk();
}

void removeSavedEntry(const std::filesystem::path& iniFileName, const QByteArray& macPart)
{
    IniFile file(iniFileName, IniFile::ForUpdate);
    file.deleteKey(kMacList, macPart);
    file.deleteKey(kCheckList, macPart);
    for (const MachineOption option : MachineOptions::kAll)
        file.deleteKey(sectionOf(option), macPart);
    file.flush();
}

void renameSavedEntry(const std::filesystem::path& iniFileName, const QByteArray& oldMacPart,
                      const QByteArray& newMacPart)
{
    IniFile file(iniFileName, IniFile::ForUpdate);
    file.renameKey(kMacList, oldMacPart, newMacPart);
    file.renameKey(kCheckList, oldMacPart, newMacPart);
    for (const MachineOption option : MachineOptions::kAll)
        file.renameKey(sectionOf(option), oldMacPart, newMacPart);
    file.flush();
}
