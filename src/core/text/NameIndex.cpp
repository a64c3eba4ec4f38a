/*
 * Sizes the slot table in powers of two and refills it from the stored hashes, without needing the
 * names.
 */
#include "NameIndex.h"

void NameIndex::reserve(size_t count)
{
    m_bits = 4;
    // For 100 names, 128 * 3 falls short of 400, so 256 slots.
    while ((size_t{1} << m_bits) * 3 < count * 4) {
        ++m_bits;
    }
    m_slots.assign(size_t{1} << m_bits, Slot{0, kEmpty});
    m_used = 0;
}

void NameIndex::grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_bits = old.empty() ? 4 : m_bits + 1;
    m_slots.assign(size_t{1} << m_bits, Slot{0, kEmpty});
    m_used = 0;
    for (const Slot& slot : old) {
        if (slot.entry >= 0) {
            insert(slot.entry, slot.hash);
        }
    }
}
