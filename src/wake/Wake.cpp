/*
 * Sends wake packets. WakeCheckedEntries walks the list and hands every checked entry, with the
 * host text of that moment, to a callback; SendMagicPacket builds one packet and passes it to the
 * sender with its port and host.
 */
#include "Wake.h"

#include "MacText.h"
#include "UdpSender.h"
#include "list/MachineList.h"

void SendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText)
{
    const QByteArray packet = BuildMagicPacket(MacBytesOf(macText));
    sender.SetRemotePort(kWakePort);
    sender.SetRemoteHost(hostText);
    sender.SendBuffer(packet);
}

void WakeCheckedEntries(MachineList& list, const HostTextSource& hostText, const PacketSink& send)
{
    // Sends may dispatch events that change the list: read it afresh each step.
    for (int index = 0; index < list.EntryCount(); ++index) {
        if (list.IsEntryChecked(index)) {
            const QByteArray entry = list.EntryText(index);
            send(hostText(), entry);
        }
    }
}
