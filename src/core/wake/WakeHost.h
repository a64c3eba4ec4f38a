#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

class UdpSender;

// The host text of a wake, the box's or a machine's own ([HostList]): "*"
// for the broadcast address of every IPv4 interface that is up, an address
// as inet_addr reads it, or a host name, looked up anew for each send.
namespace WakeHost {

inline constexpr char kAllInterfaces[] = "*";

// A text a wake can send to: "*", a dotted address other than 0.0.0.0, or a
// name a lookup can take.
bool isValid(QByteArrayView text);

// True when the host text is an address as it stands (dotted, not 0.0.0.0)
// or "*": a send to it then dispatches no events, and a walk reads its
// addresses once.
bool needsNoLookup(const QByteArray& hostText);

// Where the host text's datagrams go: its address, or for "*" the broadcast
// address of every IPv4 interface that is up (loopback aside), each once. A
// name is looked up, dispatching events, with `stop` asked meanwhile (then
// SendStopped); null when the sender was destroyed during the lookup.
// Throws SendError "Null Remote Address", "Host Lookup Canceled" or "No
// network interface to broadcast on".
std::optional<QList<std::uint32_t>> addressesOf(UdpSender& sender, const QByteArray& hostText,
                                                const std::function<bool()>& stop = {});

// Datagrams to one host text and port, in order, thrown at as
// UdpSender::send is at the first that fails (those before it went out). An
// address is read once and the datagrams go several to a system call where
// the system allows; a name is looked up anew for each.
void send(UdpSender& sender, const QByteArray& hostText, quint16 port,
          const QList<QByteArray>& datagrams);

} // namespace WakeHost
