#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

class MachineList;
class MachineOptions;
struct MachineEntry;

// The groups of [GroupList]: a machine's value is the names of its groups
// between commas, blanks around each dropped. Names of machines and groups
// compare without regard to ASCII letter case, bytes as they are otherwise.
namespace MachineGroups {

using Choice = std::function<bool(const MachineEntry& entry)>;

QList<QByteArray> groupsOf(const MachineOptions& options, QByteArrayView macPart);
bool isInGroup(const MachineOptions& options, QByteArrayView macPart, QByteArrayView group);
// The entry's name is the text, or it is in the group of that name.
bool isNamed(const MachineOptions& options, const MachineEntry& entry, QByteArrayView text);
// Every group of the list's entries once, in the order they first appear.
QList<QByteArray> groupNames(const MachineList& list, const MachineOptions& options);

} // namespace MachineGroups
