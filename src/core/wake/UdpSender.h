#pragma once

#include "SendError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class QUdpSocket;

// A send given up because the run is ending: nothing went out, and there is
// no failure to report.
class SendStopped : public std::exception
{
public:
    const char* what() const noexcept override { return "stopped"; }
};

// One datagram and where it goes; the host is what an error names.
struct Datagram
{
    QByteArray host;
    std::uint32_t address = 0; // host byte order
    quint16 port = 0;
    QByteArray bytes;
};

// One IPv4 datagram socket, bound to any address and an ephemeral port at
// creation, broadcast enabled. The host text is converted or looked up anew
// on every send; a host name lookup dispatches pending events while it waits.
class UdpSender : public QObject
{
    Q_OBJECT
public:
    explicit UdpSender(QObject* parent = nullptr); // throws SendError("Unknown Error No. N")
    ~UdpSender() override;

    quint16 localPort() const;

    // One datagram to the host text's IPv4 address. Throws SendError
    // "Null Remote Address", "Host Lookup Canceled", or "Unable to send to
    // <host>: <the system's reason>" when the network refuses it.
    void send(const QByteArray& hostText, quint16 port, const QByteArray& datagram);
    // Several datagrams to one host text, in order, thrown at as send() is at
    // the first that fails (those before it went out). An address is read
    // once and the datagrams go several to a system call where the system
    // allows; a name is looked up anew for each.
    void send(const QByteArray& hostText, quint16 port, const QList<QByteArray>& datagrams);

    // Where the host text's datagrams go: its address, or for "*" the
    // broadcast address of every IPv4 interface that is up (loopback aside),
    // each once. A name is looked up, dispatching events; null when the
    // sender was destroyed meanwhile. Throws SendError as send() does, and
    // "No network interface to broadcast on".
    std::optional<QList<std::uint32_t>> addressesOf(const QByteArray& hostText);
    // The datagrams in order, several to a system call where the system
    // allows, whatever their targets. `sent` is told the index of each one
    // the system took. Throws SendError "Unable to send to <its host>: <the
    // system's reason>" at the first refused (those before it went out).
    void send(const QList<Datagram>& datagrams, const std::function<void(qsizetype)>& sent = {});

    static constexpr char kAllInterfaces[] = "*";
    // True when the host text is an address as it stands (dotted, not
    // 0.0.0.0) or "*": a send to it then dispatches no events.
    static bool needsNoLookup(const QByteArray& hostText);

    // Asked while a lookup waits: once it holds, the send throws SendStopped.
    void setStopRequest(std::function<bool()> stop) { m_stop = std::move(stop); }

private:
    QUdpSocket* m_socket;
    std::function<bool()> m_stop;
};
