#pragma once

#include <QByteArray>
#include <functional>

class MachineList;
class UdpSender;

inline constexpr int kWakePort = 80;

// Builds the packet for the MAC text (extra text after 12 digits ignored) and
// sends it to the host text on UDP port 80.
void sendMagicPacket(UdpSender& sender, const QByteArray& hostText, const QByteArray& macText);

using HostTextSource = std::function<QByteArray()>;
using PacketSink = std::function<void(const QByteArray& hostText, const QByteArray& entryText)>;
using StopRequest = std::function<bool()>;

// One send per checked entry in list order; count, entry and host text are
// read afresh before each entry. The first failing send ends the walk; so
// does a stop request, asked before each entry (then the result is false).
bool wakeCheckedEntries(MachineList& list, const HostTextSource& hostText, const PacketSink& send,
                        const StopRequest& stop = {});
