#pragma once

#include "MachineListFile.h"

#include <QByteArrayView>

#include <vector>

// dnsmasq's lease file (/var/lib/misc/dnsmasq.leases): a line per lease,
// expiry, MAC, IP address, name ('*': none) and client id, after the DHCPv6
// server's "duid" line when it has one.
namespace DnsmasqLeases {

// Whether a file's first line that holds anything is one of these.
bool looksLikeFirstLine(QByteArrayView line);

// A record for each lease of DHCPv4; a DHCPv6 lease (an IAID where the MAC
// goes) is no machine. A line of other fields is a NotALease problem, a MAC
// that is none a BadMac one.
void read(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
          std::vector<MachineListFile::Problem>& problems);

} // namespace DnsmasqLeases
