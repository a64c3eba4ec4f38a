#pragma once

#include "WakeTarget.h"

#include <QByteArray>
#include <functional>
#include <optional>

class MachineList;
class MachineOptions;
class UdpSender;
struct Datagram;
struct MachineEntry;

// Builds the packet for the MAC text (extra text after 12 digits ignored) and
// sends it to the host text on UDP port 80.
void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText);

using HostTextSource = std::function<QByteArray()>;
using StopRequest = std::function<bool()>;
// Told of each datagram once the system took it, with the MAC as 12
// upper-case hex digits.
using SentReport = std::function<void(const QByteArray& mac, const Datagram& datagram)>;

// Packets built before the first of them goes out, in the walk below.
inline constexpr int kWakeChunkSize = 32;

// One wake besides the list: the socket, each machine's own targets and
// options, the box's host, when to stop and whom to tell of each datagram.
struct WakePlan
{
    UdpSender& sender;
    const MachineOptions& options;
    HostTextSource boxHostText; // read afresh before each entry
    StopRequest stop = {};      // asked before each entry, and while a lookup waits
    SentReport sent = {};
    // "/HOST:" and "/PORT:" of the command line: for the MAC texts of
    // sendMagicPacket whose machine has no target of its own.
    std::optional<QByteArray> oneOffHost = {};
    std::optional<quint16> oneOffPort = {};
};

// The packets of the MAC text to the machine's own target where an entry of
// the list has that MAC part (in any case), else to the plan's one-off host
// and port, or the box's host on port 80.
void sendMagicPacket(const WakePlan& plan, const MachineList& list, const QByteArray& macText);

// One packet per checked entry in list order, to the entry's target (one per
// interface for "*"). The count and entries are read afresh before each
// entry. Packets to addresses that need no lookup go out a chunk at a time,
// whatever their targets; a lookup sends what waits first, since it
// dispatches events that may change the list. The first error ends the walk
// once the packets before it went out; so does a stop request, asked before
// each entry (then the result is false).
bool wakeTickedEntries(MachineList& list, const WakePlan& plan);
// The same walk over the entries chosen instead of the ticked ones.
using EntryChoice = std::function<bool(const MachineEntry& entry)>;
bool wakeChosenEntries(MachineList& list, const WakePlan& plan, const EntryChoice& chosen);
