#pragma once

#include "MachineListFile.h"

#include <QByteArrayView>

#include <vector>

// The ethers format: a MAC, blanks, a host name or an IPv4 address (what
// follows it is ignored); '#' starts a comment. A line whose MAC is not one
// is a BadMac problem of its line; the records have no check mark and no
// per-machine values but the address where the name is one.
void readEthers(QByteArrayView bytes, std::vector<MachineListFile::Record>& records,
                std::vector<MachineListFile::Problem>& problems);
