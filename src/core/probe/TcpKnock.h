#pragma once

#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

// Ports that most machines answer on when they are up, open or not: SSH,
// HTTP, and Windows' RPC and file sharing.
inline constexpr std::array<quint16, 4> kKnockPorts = {22, 80, 135, 445};

// For each IPv4 address (host byte order), whether a TCP connection attempt
// to one of the knock ports had an answer within timeoutMs of its start. A
// refusal is an answer too: only a machine that is up sends one. The probe of
// last resort, where no echo request can be sent. Machines are asked a few at
// a time, as many as KnockSockets::room() lets a machine's four attempts be
// open at once, the next one as soon as one has answered or its time is up.
// Nothing is asked after `end` or once `cancel` is set. Blocks: call it off
// the interface thread.
std::vector<bool> tcpKnock(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                           std::chrono::steady_clock::time_point end,
                           const std::atomic<bool>& cancel);
