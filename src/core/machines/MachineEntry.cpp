#include "MachineEntry.h"

#include <algorithm>
#include <utility>

MachineEntry MachineEntry::fromParts(QByteArrayView mac, QByteArrayView name)
{
    // Both parts in one block, each followed by the '\0' every QByteArray
    // keeps. Each part holds a reference to the block, so changing either
    // copies it first, and the block goes with the last of them.
    QByteArray block(mac.size() + 1 + name.size(), Qt::Uninitialized);
    char* bytes = block.data();
    std::copy_n(mac.data(), mac.size(), bytes);
    bytes[mac.size()] = '\0';
    std::copy_n(name.data(), name.size(), bytes + mac.size() + 1);

    QByteArray::DataPointer macPart = block.data_ptr();
    macPart.size = mac.size();
    QByteArray::DataPointer namePart = std::move(block.data_ptr());
    namePart.ptr += mac.size() + 1;
    namePart.size = name.size();
    return MachineEntry{QByteArray(std::move(macPart)), QByteArray(std::move(namePart))};
}

// A byte search is safe: neither UTF-8 nor Big5 ever uses 0x3D ('=') as a trailing byte.
MachineEntry MachineEntry::fromText(QByteArrayView text)
{
    const qsizetype p = text.indexOf('=');
    if (p < 0) {
        return fromParts(QByteArrayView(), text);
    }
    return fromParts(text.first(p), text.sliced(p + 1));
}

QByteArray MachineEntry::text() const
{
    QByteArray text;
    text.reserve(mac.size() + 1 + name.size());
    text.append(mac).append('=').append(name);
    return text;
}
