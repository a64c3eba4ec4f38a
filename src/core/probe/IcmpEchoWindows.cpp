#include "IcmpEcho.h"

// In this order: each needs the one before.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <algorithm>
#include <thread>

namespace {

// Requests that wait at once; IcmpSendEcho blocks, so each has a thread.
constexpr size_t kAtOnce = 32;

EchoAnswer echoOne(std::uint32_t address, int timeoutMs)
{
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return EchoAnswer::Unavailable;
    char request[8] = "Arvale";
    char reply[sizeof(ICMP_ECHO_REPLY) + sizeof request + 8 + 64];
    const DWORD replies = IcmpSendEcho(icmp, htonl(address), request, sizeof request, nullptr,
                                       reply, sizeof reply, DWORD(timeoutMs));
    const DWORD error = GetLastError();
    IcmpCloseHandle(icmp);
    if (replies > 0)
        return reinterpret_cast<const ICMP_ECHO_REPLY*>(reply)->Status == IP_SUCCESS
                   ? EchoAnswer::Answered
                   : EchoAnswer::Silent;
    // A request that could not go out at all says nothing of the machine.
    return error == IP_REQ_TIMED_OUT || error == IP_DEST_HOST_UNREACHABLE ||
                   error == IP_DEST_NET_UNREACHABLE
               ? EchoAnswer::Silent
               : EchoAnswer::Unavailable;
}

} // namespace

std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs)
{
    std::vector<EchoAnswer> answers(addresses.size(), EchoAnswer::Silent);
    for (size_t first = 0; first < addresses.size(); first += kAtOnce) {
        std::vector<std::thread> threads;
        for (size_t i = first; i < std::min(addresses.size(), first + kAtOnce); ++i)
            threads.emplace_back([&, i] { answers[i] = echoOne(addresses[i], timeoutMs); });
        for (std::thread& thread : threads)
            thread.join();
    }
    return answers;
}
