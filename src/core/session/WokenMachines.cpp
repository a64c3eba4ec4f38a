#include "WokenMachines.h"

#include "core/machines/MachineEntry.h"
#include "core/text/AsciiText.h"

void WokenMachines::note(const MachineEntry& entry, bool hasAddress)
{
    if (!hasAddress)
        return;
    const QByteArray key = upperAscii(entry.mac);
    if (m_keys.contains(key))
        return;
    m_keys.insert(key);
    m_machines.append({entry.mac, entry.name});
}
