#pragma once

#include <QList>

#include <cstdint>

// The broadcast address of every IPv4 interface that is up and can
// broadcast, loopback aside, each once, in the order the system lists them.
QList<std::uint32_t> interfaceBroadcasts();
