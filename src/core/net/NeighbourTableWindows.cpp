// Windows' IPv4 neighbour table, from the IP helper (Vista and later).
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
// In this order, which the formatter must not sort: the IP helper's headers
// use the types of Winsock 2 and its IP definitions, and declare nothing
// without them.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include "NeighbourTable.h"

#include "core/i18n/LocalMessage.h"

#include <QString>

#include <stdexcept>

std::vector<Neighbour> NeighbourTable::readSystemTable()
{
    MIB_IPNET_TABLE2* table = nullptr;
    const DWORD rc = GetIpNetTable2(AF_INET, &table);
    if (rc == ERROR_NOT_FOUND)
        return {};
    if (rc != NO_ERROR)
        throw std::runtime_error(localMessage(
            "NeighbourTable",
            QT_TRANSLATE_NOOP("NeighbourTable", "Unable to read the neighbour table: %1"),
            {qt_error_string(int(rc)).toLocal8Bit()}));
    std::vector<Neighbour> neighbours;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        if (row.State == NlnsUnreachable || row.State == NlnsIncomplete)
            continue;
        const auto* ip = reinterpret_cast<const unsigned char*>(&row.Address.Ipv4.sin_addr);
        if (const std::optional<Neighbour> neighbour =
                neighbourOf(row.PhysicalAddress, int(row.PhysicalAddressLength), ip))
            neighbours.push_back(*neighbour);
    }
    FreeMibTable(table);
    return neighbours;
}
