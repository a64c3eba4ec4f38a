#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

enum class EchoAnswer
{
    Answered,
    Silent,
    // The system lets this user send no echo request without privileges.
    Unavailable
};

// One echo request to each IPv4 address (host byte order), and whether a
// reply came within timeoutMs of it. Needs no privilege: a Linux ping socket,
// where net.ipv4.ping_group_range admits the user's group, and IcmpSendEcho
// on Windows. Requests in flight are bounded (on Linux by the replies the
// socket can hold, so that none is dropped before it is read), and the next
// goes as soon as one has been answered or its time is up. Nothing is sent
// after `end` or once `cancel` is set. Blocks: call it off the interface
// thread.
std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                                 std::chrono::steady_clock::time_point end,
                                 const std::atomic<bool>& cancel);
