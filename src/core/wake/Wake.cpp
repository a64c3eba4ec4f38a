#include "Wake.h"

#include "MacText.h"
#include "UdpSender.h"
#include "core/list/MachineList.h"

namespace {

// '=' is no hex digit: when the MAC part begins with 12 of them, so does the
// entry's text, and the packet is that of the text the list shows.
MacBytes macBytesOf(const MachineEntry& entry)
{
    const std::optional<MacBytes> mac = parseMacBytes(entry.mac);
    if (!mac)
        throw invalidMacAddress(entry.text());
    return *mac;
}

} // namespace

void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText)
{
    const QByteArray packet = buildMagicPacket(macBytesOf(macText));
    sender.send(hostText, kWakePort, packet);
}

void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const MachineEntry& entry)
{
    const QByteArray packet = buildMagicPacket(macBytesOf(entry));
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
            // A copy: the send may change the list.
            const MachineEntry entry = list.entry(index);
            send(hostText(), entry);
        }
    }
    return true;
}

bool wakeCheckedEntriesInChunks(MachineList& list, UdpSender& sender, const QByteArray& hostText,
                                const StopRequest& stop)
{
    QList<QByteArray> chunk;
    chunk.reserve(kWakeChunkSize);
    const auto sendChunk = [&] {
        if (!chunk.isEmpty())
            sender.send(hostText, kWakePort, chunk);
        chunk.clear();
    };
    for (int index = 0; index < list.entryCount(); ++index) {
        if (stop && stop()) {
            sendChunk();
            return false;
        }
        const MachineEntry& entry = list.entry(index);
        if (!entry.checked)
            continue;
        MacBytes mac;
        try {
            mac = macBytesOf(entry);
        } catch (...) {
            // The entries before a bad one were sent before it was named.
            sendChunk();
            throw;
        }
        chunk.append(buildMagicPacket(mac));
        if (chunk.size() == kWakeChunkSize)
            sendChunk();
    }
    sendChunk();
    return true;
}
