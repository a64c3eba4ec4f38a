#pragma once

#include <cstdint>
#include <vector>

enum class EchoAnswer
{
    Answered,
    Silent,
    // The system lets this user send no echo request without privileges.
    Unavailable
};

// One echo request to each IPv4 address (host byte order), all at once, and
// whether a reply came within the time. Needs no privilege: a Linux ping
// socket, where net.ipv4.ping_group_range admits the user's group, and
// IcmpSendEcho on Windows. Blocks: call it off the interface thread.
std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs);
