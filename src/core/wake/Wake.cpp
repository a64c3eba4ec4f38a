#include "Wake.h"

#include "MacText.h"
#include "UdpSender.h"
#include "core/list/MachineList.h"

void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText)
{
    const QByteArray packet = buildMagicPacket(macBytesOf(macText));
    sender.send(hostText, kWakePort, packet);
}

bool wakeCheckedEntries(MachineList& list, const HostTextSource& hostText, const PacketSink& send,
                        const StopRequest& stop)
{
    // Sends may dispatch events that change the list: read it afresh each step.
    for (int index = 0; index < list.entryCount(); ++index) {
        if (stop && stop())
            return false;
        if (list.isEntryChecked(index)) {
            const QByteArray entry = list.entryText(index);
            send(hostText(), entry);
        }
    }
    return true;
}
