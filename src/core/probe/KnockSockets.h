#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

// The system's half of the TCP knock: connection attempts that do not block,
// each in a slot of its own, and the wait for how they end. Every attempt
// still open is closed with the object.
class KnockSockets
{
public:
    enum class Outcome
    {
        Pending,  // under way: wait() tells how it ends
        Answered, // connected or refused at once: only a machine that is up does either
        Silent,   // the system gave up on it at once (no route, unreachable)
        NoRoom    // no descriptor or buffer left for one more
    };

    KnockSockets();
    ~KnockSockets();
    KnockSockets(const KnockSockets&) = delete;
    KnockSockets& operator=(const KnockSockets&) = delete;

    // How many attempts a knock may hold open at once: a part of the
    // descriptors this process may have, so that the rest of it still gets
    // the ones it needs.
    static int room();

    // An attempt to the IPv4 address (host byte order); for a Pending one,
    // its slot in *slot.
    Outcome start(std::uint32_t address, quint16 port, int* slot);
    void close(int slot);
    // Waits up to timeoutMs for open attempts to end, and closes and reports
    // each one that did: whether the machine behind it answered.
    void wait(int timeoutMs, const std::function<void(int slot, bool answered)>& ended);
    int openCount() const { return int(m_handles.size() - m_free.size()); }

private:
    // The slot for a new attempt's handle.
    int keep(std::intptr_t handle)
    {
        if (m_free.empty()) {
            m_handles.push_back(handle);
            return int(m_handles.size() - 1);
        }
        const int slot = m_free.back();
        m_free.pop_back();
        m_handles[size_t(slot)] = handle;
        return slot;
    }

    std::vector<std::intptr_t> m_handles; // -1 in a free slot
    std::vector<int> m_free;
};
