#pragma once

#include "MachineListFile.h"

#include <QByteArrayView>

#include <vector>

// The machines of ISC dhcpd's files: each lease of dhcpd.leases ("lease IP {
// hardware ethernet MAC; client-hostname "name"; }") and each host
// declaration of dhcpd.conf ("host name { hardware ethernet MAC;
// fixed-address IP; }"), at any depth of subnets, groups and pools. Every
// other statement is passed over; '#' starts a comment outside a string.
namespace DhcpdDeclarations {

// Whether a file's first line that holds anything is a statement of these
// files: it ends a statement or opens a block, or starts with one of their
// keywords.
bool looksLikeFirstLine(QByteArrayView line);

// A record for each declaration with an Ethernet address, on the line of its
// keyword; a problem for a host declaration without one (a lease without one
// is free, of no machine), for an address that is no MAC, and for a
// declaration the file ends inside.
void read(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
          std::vector<MachineListFile::Problem>& problems);

} // namespace DhcpdDeclarations
