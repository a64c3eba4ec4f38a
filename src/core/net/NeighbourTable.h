#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A machine the system currently knows on one of its networks (IPv4, ARP).
struct Neighbour
{
    QByteArray mac;            // the list's MAC part: 12 upper-case hexadecimal digits
    QByteArray ip;             // dotted decimal
    std::uint32_t address = 0; // the same, as a number
};

// The system's neighbour table, by address: only entries with a
// complete hardware address (not still being resolved, not failed) that names
// one machine (no broadcast, multicast or all-zero address).
namespace NeighbourTable {

// Throws std::runtime_error "Unable to read the neighbour table: <reason>".
std::vector<Neighbour> read();

// Each platform's own reader, in the system's order; the same errors.
std::vector<Neighbour> readSystemTable();

// Each platform's reader hands its entries through this; nothing for an
// address that names no single machine.
std::optional<Neighbour> neighbourOf(const unsigned char* mac, int macLength,
                                     const unsigned char* ipv4);

#ifdef Q_OS_LINUX
// One datagram of the kernel's rtnetlink dump, as readSystemTable receives
// it: its entries are appended to `neighbours`. True once the dump's end is
// in it; the same errors, for a message cut short or one the kernel sent.
bool readDumpMessages(const char* data, std::size_t size, std::vector<Neighbour>& neighbours);
#endif

} // namespace NeighbourTable
