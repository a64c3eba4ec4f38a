#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class MachineOptions;
struct MachineEntry;

// Where a packet goes when nothing names another port.
inline constexpr quint16 kWakePort = 80;

// Where one machine's packets go, and the SecureOn password they carry.
struct WakeTarget
{
    QByteArray hostText;
    quint16 port = kWakePort;
    QByteArray password; // none, 4 or 6 bytes
};

// Decimal 1 to 65535, digits only, any number of leading zeros.
std::optional<quint16> parseWakePort(QByteArrayView text);
// Six bytes as 12 hex digits, bare or in pairs joined by one ':' or '-'
// throughout; or four as a dotted quad of decimals 0 to 255.
std::optional<QByteArray> parseSecureOnPassword(QByteArrayView text);

// The machine's own host, port and password where it has them, else the box's
// host text and port 80. A port or password of another form throws SendError
// naming the entry as the list shows it; the password itself is never shown.
WakeTarget wakeTargetOf(const MachineOptions& options, const MachineEntry& entry,
                        const QByteArray& boxHostText);
// Whether the machine has a host or a port of its own.
bool hasOwnTarget(const MachineOptions& options, QByteArrayView macPart);
