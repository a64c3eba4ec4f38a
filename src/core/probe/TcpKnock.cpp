#include "TcpKnock.h"

#include "KnockSockets.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait may run before it looks at the cancel mark.
constexpr int kSliceMs = 100;

constexpr int kPorts = int(kKnockPorts.size());

} // namespace

std::vector<bool> tcpKnock(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                           Clock::time_point end, const std::atomic<bool>& cancel)
{
    const size_t count = addresses.size();
    std::vector<bool> answered(count, false);
    if (count == 0)
        return answered;
    KnockSockets sockets;
    const size_t most = size_t(std::max(1, KnockSockets::room() / kPorts));
    // A machine's open attempts by port, -1 where none is; and whose each slot is.
    std::vector<std::array<int, kPorts>> slotsOf(count);
    std::vector<size_t> machineOf;
    // Machines in flight in the order they started, which is the order their
    // time ends; one that ended sooner is passed over when it comes up.
    std::deque<std::pair<size_t, Clock::time_point>> started;
    size_t inFlight = 0;
    size_t next = 0;

    const auto isInFlight = [&](size_t machine) {
        return std::any_of(slotsOf[machine].begin(), slotsOf[machine].end(),
                           [](int slot) { return slot >= 0; });
    };
    const auto closeMachine = [&](size_t machine) {
        for (int& slot : slotsOf[machine]) {
            if (slot >= 0)
                sockets.close(std::exchange(slot, -1));
        }
    };
    const auto onEnded = [&](int slot, bool ok) {
        const size_t machine = machineOf[size_t(slot)];
        std::replace(slotsOf[machine].begin(), slotsOf[machine].end(), slot, -1);
        if (ok) {
            answered[machine] = true;
            closeMachine(machine);
        }
        if (!isInFlight(machine))
            --inFlight;
    };

    while (!cancel.load(std::memory_order_relaxed)) {
        Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        bool full = false;
        while (next < count && inFlight < most && !full) {
            const size_t machine = next;
            slotsOf[machine].fill(-1);
            for (int port = 0; port < kPorts && !answered[machine] && !full; ++port) {
                int slot = -1;
                switch (sockets.start(addresses[machine], kKnockPorts[size_t(port)], &slot)) {
                case KnockSockets::Outcome::Pending:
                    slotsOf[machine][size_t(port)] = slot;
                    if (machineOf.size() <= size_t(slot))
                        machineOf.resize(size_t(slot) + 1);
                    machineOf[size_t(slot)] = machine;
                    break;
                case KnockSockets::Outcome::Answered:
                    answered[machine] = true;
                    break;
                case KnockSockets::Outcome::Silent:
                    break;
                case KnockSockets::Outcome::NoRoom:
                    full = true;
                    break;
                }
            }
            if (answered[machine] || (full && inFlight > 0)) {
                // Answered at once; or asked again once others make room.
                closeMachine(machine);
                if (answered[machine])
                    ++next;
                continue;
            }
            // Out of room with nothing in flight, it can never be asked: it
            // goes with what it has.
            ++next;
            if (isInFlight(machine)) {
                ++inFlight;
                started.emplace_back(machine, now + std::chrono::milliseconds(timeoutMs));
            }
        }
        while (!started.empty() &&
               (!isInFlight(started.front().first) || started.front().second <= now)) {
            if (isInFlight(started.front().first)) {
                closeMachine(started.front().first);
                --inFlight;
            }
            started.pop_front();
        }
        if (inFlight == 0) {
            if (next >= count)
                break;
            continue;
        }
        const Clock::time_point until = std::min(started.front().second, end);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        sockets.wait(int(std::clamp<qint64>(left, 0, kSliceMs)), onEnded);
    }
    return answered;
}
