/*
 * Moves window position, input texts and the machine list between a SettingsHost and an INI file.
 * The list is kept in two sections under the same key, the MAC part of an entry: one holds the
 * names, the other the check marks. Loading and saving let the host process events between
 * entries, so the list may change while they walk through it.
 */
#include "Settings.h"

#include "EntrySplit.h"
#include "MachineList.h"
#include "ProfileFile.h"

#include <exception>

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
    list.ClearEntries();
    QList<QByteArray> texts;
    file.ReadSection(section, [&texts](QByteArrayView key, QByteArrayView value) {
        QByteArray text;
        text.reserve(key.size() + 1 + value.size());
        text.append(key).append('=').append(value);
        texts.append(std::move(text));
    });
    list.AppendEntries(texts);
}

} // namespace

QString IniFileNameFor(const QString& executablePath)
{
    // Finds the last dot or path separator, and only a dot starts an extension. "C:/a/prog.exe"
    // gives "C:/a/prog.ini", while "/opt/v1.2/prog" stops at the slash and gives
    // "/opt/v1.2/prog.ini".
    qsizetype last = -1;
    for (qsizetype i = executablePath.size() - 1; i >= 0; --i) {
        const QChar c = executablePath[i];
        if (c == u'.' || c == u':' || c == u'\\' || c == u'/') {
            last = i;
            break;
        }
    }
    const QString stem =
        (last >= 0 && executablePath[last] == u'.') ? executablePath.left(last) : executablePath;
    return stem + QStringLiteral(".ini");
}

void LoadSettings(const QString& iniFileName, SettingsHost& host)
{
    const ProfileFile file(iniFileName);
    // -1 stands for a position that is missing or not a number.
    host.SetWindowTop(file.ReadInteger(kLast, kTop, -1));
    host.SetWindowLeft(file.ReadInteger(kLast, kLeft, -1));
    host.SetHostText(file.ReadString(kLast, kHost, QByteArray(kDefaultHostText)));
    host.SetMacText(file.ReadString(kLast, kMac, QByteArray()));
    host.SetNameText(file.ReadString(kLast, kName, QByteArray()));

    MachineList& list = host.Machines();
    readSectionIntoList(file, kMacList, list);
    for (int i = 0; i < list.EntryCount(); ++i) {
        host.ProcessPendingEvents();
        // The events may have removed entries.
        if (i >= list.EntryCount()) {
            break;
        }
        const QByteArray key = MacPartOf(list.EntryText(i));
        // An entry with no stored mark comes up unchecked.
        list.SetEntryChecked(i, file.ReadBool(kCheckList, key, false));
    }
}

void SaveSettings(const QString& iniFileName, SettingsHost& host)
{
    // Starts from the file as it is, so keys and sections not written below are kept.
    ProfileFile file(iniFileName);
    file.WriteInteger(kLast, kTop, host.WindowTop());
    file.WriteInteger(kLast, kLeft, host.WindowLeft());
    file.WriteString(kLast, kHost, host.HostText());
    file.WriteString(kLast, kName, host.NameText());
    file.WriteString(kLast, kMac, host.MacText());

    MachineList& list = host.Machines();
    for (int i = 0; i < list.EntryCount(); ++i) {
        host.ProcessPendingEvents();
        // The events may have shortened the list, and EntryText() throws for an index past the
        // end.
        if (i >= list.EntryCount()) {
            break;
        }
        const QByteArray text = list.EntryText(i);
        const QByteArray key = MacPartOf(text);
        // Entries with the same MAC part share one key, so the last of them decides name and mark.
        // Keys of entries no longer in the list are not removed here.
        file.WriteString(kMacList, key, NamePartOf(text));
        file.WriteBool(kCheckList, key, list.IsEntryChecked(i));
    }
    // Nothing reaches the disk before this call, which throws when the file cannot be written.
    file.Flush();
}

void RemoveSavedEntry(const QString& iniFileName, const QByteArray& macPart)
{
    try {
        ProfileFile file(iniFileName);
        // Deleting an unknown key changes nothing, and if both are unknown Flush() leaves the file
        // alone.
        file.DeleteKey(kMacList, macPart);
        file.DeleteKey(kCheckList, macPart);
        file.Flush();
    } catch (const std::exception&) {
        // The keys stay; the entry comes back at the next start.
    }
}
