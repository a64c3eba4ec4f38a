#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

// Ports that most machines answer on when they are up, open or not: SSH,
// HTTP, and Windows' RPC and file sharing.
inline constexpr std::array<quint16, 4> kKnockPorts = {22, 80, 135, 445};

// For each IPv4 address (host byte order), whether a TCP connection attempt
// to one of the knock ports had an answer within the time. A refusal is an
// answer too: only a machine that is up sends one. The probe of last resort,
// where no echo request can be sent. Runs an event loop of its own: call it
// off the interface thread.
std::vector<bool> tcpKnock(const std::vector<std::uint32_t>& addresses, int timeoutMs);
