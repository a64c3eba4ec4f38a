#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Names of sections and keys match without regard to ASCII case; bytes above
// 0x7F are left alone, so a multi-byte character is never altered (a Big5
// trailing byte in A-Z is still folded: names here are MAC texts and fixed
// ASCII words).
inline char foldNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Eight bytes a step, each with bit 0x20 set: names that differ only in the
// case of ASCII letters hash alike (so do a few others, which costs only a
// comparison). Keys are hashed at every load and lookup.
inline quint32 nameHash(QByteArrayView name)
{
    constexpr std::uint64_t kFold = 0x2020202020202020ull;
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = static_cast<std::uint64_t>(name.size()) * kMul;
    const char* p = name.data();
    qsizetype left = name.size();
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ (word | kFold)) * kMul;
        h ^= h >> 29;
    };
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        mix(word);
    }
    // The last 1 to 7 bytes without a copy of variable length (a MAC text
    // leaves 4): two overlapping words of four, or three single bytes.
    if (left >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + left - 4, 4);
        mix(first | (std::uint64_t{last} << 32));
    } else if (left > 0) {
        const auto byte = [p](qsizetype i) {
            return std::uint64_t{static_cast<unsigned char>(p[i])};
        };
        mix(byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16);
    }
    return static_cast<quint32>(h ^ (h >> 32));
}

inline bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Most names are looked up as they are spelled in the file.
    if (a.isEmpty() || std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0) {
        return true;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldNameByte(a[i]) != foldNameByte(b[i])) {
            return false;
        }
    }
    return true;
}

// Open addressing over entry numbers (lines or sections) whose names live
// elsewhere: one flat array, no allocation per name. The caller hashes the
// name (nameHash) and says how to get the name of an entry.
class NameIndex
{
public:
    // The slot of the entry named `name`, or -1.
    template <typename NameOf>
    qsizetype find(QByteArrayView name, quint32 hash, NameOf nameOf) const
    {
        if (m_slots.empty()) {
            return -1;
        }
        for (size_t i = home(hash);; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.entry == kEmpty) {
                return -1;
            }
            if (slot.entry >= 0 && slot.hash == hash && sameName(nameOf(slot.entry), name)) {
                return static_cast<qsizetype>(i);
            }
        }
    }

    void prefetch(quint32 hash) const
    {
#if defined(__GNUC__)
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[home(hash)]);
        }
#else
        Q_UNUSED(hash);
#endif
    }

    int entryAt(qsizetype slot) const
    {
        return m_slots[static_cast<size_t>(slot)].entry;
    }
    void setEntryAt(qsizetype slot, int entry)
    {
        m_slots[static_cast<size_t>(slot)].entry = entry;
    }
    void removeAt(qsizetype slot)
    {
        m_slots[static_cast<size_t>(slot)].entry = kRemoved;
    }

    // The slot of the entry named `name`, or, when there is none, -1 after
    // `entry` was put in under that name: one probe for a load that keeps
    // the first of each name.
    template <typename NameOf>
    qsizetype findOrInsert(QByteArrayView name, quint32 hash, int entry, NameOf nameOf)
    {
        if (full()) {
            grow();
        }
        constexpr size_t kNone = ~size_t{0};
        size_t free = kNone; // the first removed slot on the way, as insert takes
        size_t i = home(hash);
        for (;; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.entry == kEmpty) {
                break;
            }
            if (slot.entry == kRemoved) {
                if (free == kNone) {
                    free = i;
                }
            } else if (slot.hash == hash && sameName(nameOf(slot.entry), name)) {
                return static_cast<qsizetype>(i);
            }
        }
        if (free == kNone) {
            free = i;
            ++m_used;
        }
        m_slots[free] = Slot{hash, entry};
        return -1;
    }

    // Only on an empty index.
    void reserve(size_t count);
    // The name must not be in the index yet.
    void insert(int entry, quint32 hash)
    {
        if (full()) {
            grow();
        }
        size_t i = home(hash);
        while (m_slots[i].entry >= 0) {
            i = (i + 1) & mask();
        }
        if (m_slots[i].entry == kEmpty) {
            ++m_used;
        }
        m_slots[i] = Slot{hash, entry};
    }

private:
    static constexpr int kEmpty = -1;
    static constexpr int kRemoved = -2;
    struct Slot
    {
        quint32 hash;
        int entry;
    };

    size_t mask() const
    {
        return m_slots.size() - 1;
    }
    size_t home(quint32 hash) const
    {
        return static_cast<size_t>((hash * 2654435769u) >> (32 - m_bits));
    }
    // Up to three quarters taken: the index of a long list is a page of
    // memory for every 512 names, and fresh pages cost more than the longer
    // probes.
    bool full() const
    {
        return (m_used + 1) * 4 > m_slots.size() * 3;
    }
    void grow();

    std::vector<Slot> m_slots;
    size_t m_used = 0; // slots taken, removed ones included
    int m_bits = 0;
};
