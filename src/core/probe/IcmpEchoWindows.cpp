#include "IcmpEcho.h"

// In this order, which the formatter must not sort: each needs the one before.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Requests in flight; IcmpSendEcho blocks, so each has a thread, which takes
// the next address as soon as its request has ended.
constexpr size_t kAtOnce = 32;

EchoAnswer echoOne(HANDLE icmp, std::uint32_t address, int timeoutMs)
{
    char request[8] = "Arvale";
    char reply[sizeof(ICMP_ECHO_REPLY) + sizeof request + 8 + 64];
    const DWORD replies = IcmpSendEcho(icmp, htonl(address), request, sizeof request, nullptr,
                                       reply, sizeof reply, DWORD(timeoutMs));
    const DWORD error = GetLastError();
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

std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                                 Clock::time_point end, const std::atomic<bool>& cancel)
{
    std::vector<EchoAnswer> answers(addresses.size(), EchoAnswer::Silent);
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        const HANDLE icmp = IcmpCreateFile();
        for (size_t i = next++; i < addresses.size(); i = next++) {
            const auto left = std::chrono::floor<std::chrono::milliseconds>(end - Clock::now());
            if (cancel.load(std::memory_order_relaxed) || left.count() <= 0)
                break;
            answers[i] = icmp == INVALID_HANDLE_VALUE
                             ? EchoAnswer::Unavailable
                             : echoOne(icmp, addresses[i],
                                       int(std::min<long long>(timeoutMs, left.count())));
        }
        if (icmp != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(icmp);
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::min(kAtOnce, addresses.size()); ++i)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    return answers;
}
