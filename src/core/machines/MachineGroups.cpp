#include "MachineGroups.h"

#include "MachineList.h"
#include "MachineOptions.h"
#include "core/text/AsciiText.h"
#include "core/text/NameIndex.h"

#include <algorithm>

QList<QByteArray> MachineGroups::groupsOf(const MachineOptions& options, QByteArrayView macPart)
{
    QList<QByteArray> groups;
    const std::optional<QByteArrayView> text = options.text(MachineOption::Groups, macPart);
    if (!text)
        return groups;
    qsizetype start = 0;
    while (start <= text->size()) {
        qsizetype end = text->indexOf(',', start);
        if (end < 0)
            end = text->size();
        const QByteArrayView group = trimmedBlanks(text->sliced(start, end - start));
        if (!group.isEmpty())
            groups.append(group.toByteArray());
        start = end + 1;
    }
    return groups;
}

bool MachineGroups::isInGroup(const MachineOptions& options, QByteArrayView macPart,
                              QByteArrayView group)
{
    for (const QByteArray& own : groupsOf(options, macPart)) {
        if (sameName(own, group))
            return true;
    }
    return false;
}

bool MachineGroups::isNamed(const MachineOptions& options, const MachineEntry& entry,
                            QByteArrayView text)
{
    return sameName(entry.name, text) ||
           (options.has(MachineOption::Groups) && isInGroup(options, entry.mac, text));
}

QList<QByteArray> MachineGroups::groupNames(const MachineList& list, const MachineOptions& options)
{
    QList<QByteArray> names;
    if (!options.has(MachineOption::Groups))
        return names;
    for (int i = 0; i < list.entryCount(); ++i) {
        for (const QByteArray& group : groupsOf(options, list.entry(i).mac)) {
            const bool known =
                std::any_of(names.cbegin(), names.cend(),
                            [&group](const QByteArray& name) { return sameName(name, group); });
            if (!known)
                names.append(group);
        }
    }
    return names;
}
