#include "Settings.h"

#include "ProfileFile.h"
#include "core/list/MachineList.h"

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

// Clears the list and appends an entry for every key of the section, in the
// order of their lines, unchecked. No events run in between, so one
// insertion is the same to anyone watching the list.
void readSectionIntoList(const ProfileFile& file, const QByteArray& section, MachineList& list)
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

LastState loadSettings(const std::filesystem::path& iniFileName, MachineList& list,
                       const EventPass& eventPass)
{
    const ProfileFile file(iniFileName);
    LastState last;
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
    return last;
}

void saveSettings(const std::filesystem::path& iniFileName, const LastState& last,
                  MachineList& list, const EventPass& eventPass)
{
    // Exclusive from the read to the write: another copy's additions stay.
    ProfileFile file(iniFileName, ProfileFile::ForUpdate);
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
    file.flush();
}

void removeSavedEntry(const std::filesystem::path& iniFileName, const QByteArray& macPart)
{
    ProfileFile file(iniFileName, ProfileFile::ForUpdate);
    file.deleteKey(kMacList, macPart);
    file.deleteKey(kCheckList, macPart);
    file.flush();
}
