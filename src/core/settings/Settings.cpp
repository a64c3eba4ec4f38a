#include "Settings.h"

#include "ProfileFile.h"
#include "core/list/EntrySplit.h"
#include "core/list/MachineList.h"

namespace {

const QByteArray kLast = QByteArrayLiteral("Last");
const QByteArray kMacList = QByteArrayLiteral("MacList");
const QByteArray kCheckList = QByteArrayLiteral("CheckList");
const QByteArray kTop = QByteArrayLiteral("Top");
const QByteArray kLeft = QByteArrayLiteral("Left");
const QByteArray kHost = QByteArrayLiteral("Host");
const QByteArray kMac = QByteArrayLiteral("Mac");
const QByteArray kName = QByteArrayLiteral("Name");

// Clears the list and appends "key=value" for every key of the section, in
// the order of their lines. No events run in between, so one insertion
// is the same to anyone watching the list.
void readSectionIntoList(const ProfileFile& file, const QByteArray& section, MachineList& list)
{
    list.clearEntries();
    QList<QByteArray> texts;
    file.readSection(section, [&texts](QByteArrayView key, QByteArrayView value) {
        texts.append(makeEntryText(key, value));
    });
    list.appendEntries(texts);
}

} // namespace

LastState loadSettings(const QString& iniFileName, MachineList& list, const EventPass& eventPass)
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
        const QByteArray key = macPartOf(list.entryText(i));
        list.setEntryChecked(i, file.readBool(kCheckList, key, false));
    }
    return last;
}

void saveSettings(const QString& iniFileName, const LastState& last, MachineList& list,
                  const EventPass& eventPass)
{
    ProfileFile file(iniFileName);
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
        const QByteArray text = list.entryText(i);
        const QByteArray key = macPartOf(text);
        file.writeString(kMacList, key, namePartOf(text));
        file.writeBool(kCheckList, key, list.isEntryChecked(i));
    }
    file.flush();
}

void removeSavedEntry(const QString& iniFileName, const QByteArray& macPart)
{
    ProfileFile file(iniFileName);
    file.deleteKey(kMacList, macPart);
    file.deleteKey(kCheckList, macPart);
    file.flush();
}
