#pragma once

#include <QByteArray>
#include <functional>

class MachineList;
class UdpSender;
struct MachineEntry;

inline constexpr int kWakePort = 80;

// Builds the packet for the MAC text (extra text after 12 digits ignored) and
// sends it to the host text on UDP port 80.
void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText);
// The same for an entry: the first 12 bytes of its MAC part; an error names
// the entry as the list shows it.
void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const MachineEntry& entry);

using HostTextSource = std::function<QByteArray()>;
using PacketSink = std::function<void(const QByteArray& hostText, const MachineEntry& entry)>;
using StopRequest = std::function<bool()>;

// One send per checked entry in list order; count, entry and host text are
// read afresh before each entry. The first failing send ends the walk; so
// does a stop request, asked before each entry (then the result is false).
bool wakeCheckedEntries(MachineList& list, const HostTextSource& hostText, const PacketSink& send,
                        const StopRequest& stop = {});

// Packets built before the first of them goes out, in the walk below.
inline constexpr int kWakeChunkSize = 32;

// The same walk to a host text that needs no lookup (UdpSender::needsNoLookup).
// No event is dispatched between packets, so neither the list nor the host
// text can change, and the packets go out a chunk at a time. The stop request
// is still asked before each entry; a stop, a bad entry or a refused send ends
// the walk once the packets before it went out.
bool wakeCheckedEntriesInChunks(MachineList& list, UdpSender& sender, const QByteArray& hostText,
                                const StopRequest& stop = {});
