#include "Wake.h"

#include "MagicPacket.h"
#include "WakeHost.h"
#include "WakeTarget.h"
#include "core/machines/MacText.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/net/UdpSender.h"

#include <QHash>
#include <QHostAddress>

#include <utility>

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

// Only a walk that reports its datagrams needs the MAC as text.
QByteArray reportedMacOf(const WakePlan& plan, const MacBytes& mac)
{
    return plan.sent ? macTextOf(mac) : QByteArray();
}

QByteArray packetOf(const MacBytes& mac, const WakeTarget& target)
{
    return MagicPacket{mac, target.password}.bytes();
}

// An error names the host text, or for "*" the interface's address.
QByteArray hostNameOf(const QByteArray& hostText, std::uint32_t address)
{
    if (hostText != WakeHost::kAllInterfaces)
        return hostText;
    return QHostAddress(address).toString().toLatin1();
}

void append(QList<Datagram>& out, QList<QByteArray>& macs, const QList<std::uint32_t>& addresses,
            const WakeTarget& target, const QByteArray& packet, const QByteArray& mac)
{
    for (const std::uint32_t address : addresses) {
        out.append(Datagram{hostNameOf(target.hostText, address), address, target.port, packet});
        macs.append(mac);
    }
}

void sendReported(const WakePlan& plan, const QList<Datagram>& datagrams,
                  const QList<QByteArray>& macs)
{
    if (datagrams.isEmpty())
        return;
    if (!plan.sent) {
        plan.sender.send(datagrams);
        return;
    }
    plan.sender.send(datagrams, [&](qsizetype i) { plan.sent(macs.at(i), datagrams.at(i)); });
}

const MachineEntry* entryWithMacPart(const MachineList& list, const QByteArray& macText)
{
    for (int i = 0; i < list.entryCount(); ++i) {
        const MachineEntry& entry = list.entry(i);
        if (entry.mac.compare(macText, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText)
{
    const QByteArray packet = buildMagicPacket(macBytesOf(macText));
    WakeHost::send(sender, hostText, kWakePort, {packet});
}

void sendMagicPacket(const WakePlan& plan, const MachineList& list, const QByteArray& macText)
{
    const MacBytes mac = macBytesOf(macText);
    WakeTarget target;
    const MachineEntry* entry = nullptr;
    // Only a list with settings of its own is searched.
    if (plan.options.has(MachineOption::WakeHost) || plan.options.has(MachineOption::Port) ||
        plan.options.has(MachineOption::Password))
        entry = entryWithMacPart(list, macText);
    if (entry)
        target = wakeTargetOf(plan.options, *entry, plan.boxHostText());
    else
        target.hostText = plan.boxHostText();
    if (!entry || !hasOwnTarget(plan.options, entry->mac)) {
        if (plan.oneOffHost)
            target.hostText = *plan.oneOffHost;
        if (plan.oneOffPort)
            target.port = *plan.oneOffPort;
    }
    const std::optional<QList<std::uint32_t>> addresses =
        WakeHost::addressesOf(plan.sender, target.hostText, plan.stop);
    if (!addresses)
        return;
    QList<Datagram> datagrams;
    QList<QByteArray> macs;
    append(datagrams, macs, *addresses, target, packetOf(mac, target), reportedMacOf(plan, mac));
    sendReported(plan, datagrams, macs);
}

bool wakeTickedEntries(MachineList& list, const WakePlan& plan)
{
    return wakeChosenEntries(list, plan, {});
}

bool wakeChosenEntries(MachineList& list, const WakePlan& plan, const EntryChoice& chosen)
{
    QList<Datagram> chunk;
    QList<QByteArray> macs;
    chunk.reserve(kWakeChunkSize);
    macs.reserve(kWakeChunkSize);
    // Taken out first: after a refusal nothing of it is sent again.
    const auto sendChunk = [&] {
        const QList<Datagram> out = std::exchange(chunk, {});
        const QList<QByteArray> outMacs = std::exchange(macs, {});
        sendReported(plan, out, outMacs);
    };
    // Addresses that need no lookup, resolved once for the walk.
    QHash<QByteArray, QList<std::uint32_t>> fixed;
    try {
        // Sends may dispatch events that change the list: read it afresh each step.
        for (int index = 0; index < list.entryCount(); ++index) {
            if (plan.stop && plan.stop()) {
                sendChunk();
                return false;
            }
            if (chosen ? !chosen(list.entry(index)) : !list.isEntryChecked(index))
                continue;
            const MachineEntry& entry = list.entry(index);
            const MacBytes mac = macBytesOf(entry);
            const WakeTarget target = wakeTargetOf(plan.options, entry, plan.boxHostText());
            const QByteArray packet = packetOf(mac, target);
            auto known = fixed.constFind(target.hostText);
            if (known == fixed.cend() && WakeHost::needsNoLookup(target.hostText))
                known = fixed.insert(target.hostText,
                                     *WakeHost::addressesOf(plan.sender, target.hostText));
            if (known != fixed.cend()) {
                append(chunk, macs, *known, target, packet, reportedMacOf(plan, mac));
                if (chunk.size() >= kWakeChunkSize)
                    sendChunk();
                continue;
            }
            // The lookup may change the list: nothing of the entry is read after it.
            sendChunk();
            const std::optional<QList<std::uint32_t>> addresses =
                WakeHost::addressesOf(plan.sender, target.hostText, plan.stop);
            if (!addresses)
                return true; // the sender went with the run
            QList<Datagram> own;
            QList<QByteArray> ownMacs;
            append(own, ownMacs, *addresses, target, packet, reportedMacOf(plan, mac));
            sendReported(plan, own, ownMacs);
        }
    } catch (...) {
        // The packets before the failing one go out before it is named.
        sendChunk();
        throw;
    }
    sendChunk();
    return true;
}
