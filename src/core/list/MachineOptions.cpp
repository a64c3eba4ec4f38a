#include "MachineOptions.h"

#include <utility>

namespace {

// The text as a part of `source` when it lies within it: sharing the bytes
// (and keeping them alive) instead of an allocation per key and per value,
// which is most of a long list's load.
QByteArray partOf(QByteArrayView text, const QByteArray& source)
{
    const char* begin = source.constData();
    if (source.isNull() || text.data() < begin || text.data() + text.size() > begin + source.size())
        return text.toByteArray();
    QByteArray shared = source; // one reference more, handed to the part
    QByteArray::DataPointer part = std::move(shared.data_ptr());
    // The part keeps the source's block but has its own start and size. It need not be followed by
    // a zero byte, so its users go by the size.
    part.ptr = const_cast<char*>(text.data());
    part.size = text.size();
    return QByteArray(std::move(part));
}

} // namespace

qsizetype MachineOptions::find(const Values& values, QByteArrayView macPart, quint32 hash)
{
    return values.index.find(macPart, hash, [&values](int item) {
        return values.items[static_cast<size_t>(item)].macView();
    });
}

QByteArrayView MachineOptions::keep(Values& values, QByteArrayView text, const QByteArray& source)
{
    const char* begin = source.constData();
    if (!source.isNull() && text.data() >= begin &&
        text.data() + text.size() <= begin + source.size()) {
        // One file's bytes are kept: views into another are copied.
        if (values.source.isNull())
            values.source = source;
        if (values.source.constData() == begin)
            return text;
    }
    values.own.push_back(text.toByteArray());
    return values.own.back();
}

QByteArray MachineOptions::valueOf(const Values& values, const Item& item)
{
    if (item.valueLength == 0)
        return QByteArray(""); // present, empty
    return partOf(item.valueView(), values.source);
}

const MachineOptions::Item* MachineOptions::itemOf(MachineOption option,
                                                   QByteArrayView macPart) const
{
    const Values& values = m_values[slot(option)];
    if (values.count == 0)
        return nullptr;
    // A walk over the list asks in the order the file holds the keys: the
    // item after the last one found is tried before the index. Items hold
    // no key twice, and a removed one holds none.
    const size_t next = static_cast<size_t>(values.hint + 1);
    if (next < values.items.size() && values.items[next].macPart &&
        sameName(values.items[next].macView(), macPart)) {
        values.hint = static_cast<qsizetype>(next);
        return &values.items[next];
    }
    const qsizetype at = find(values, macPart, nameHash(macPart));
    if (at < 0)
        return nullptr;
    values.hint = values.index.entryAt(at);
    return &values.items[static_cast<size_t>(values.hint)];
}

// Null when the machine has no such value, empty but not null when a loaded one is empty.
QByteArray MachineOptions::value(MachineOption option, QByteArrayView macPart) const
{
    const Item* item = itemOf(option, macPart);
    return item ? valueOf(m_values[slot(option)], *item) : QByteArray();
}

std::optional<QByteArrayView> MachineOptions::text(MachineOption option,
                                                   QByteArrayView macPart) const
{
    const Item* item = itemOf(option, macPart);
    if (!item)
        return std::nullopt;
    return item->valueView();
}

void MachineOptions::setValue(MachineOption option, const QByteArray& macPart,
                              const QByteArray& value)
{
    Values& values = m_values[slot(option)];
    const quint32 hash = nameHash(macPart);
    const qsizetype at = find(values, macPart, hash);
    if (at >= 0) {
        Item& item = values.items[static_cast<size_t>(values.index.entryAt(at))];
        if (value.isEmpty()) {
            item = Item();
            values.index.removeAt(at);
            --values.count;
        } else {
            const QByteArrayView kept = keep(values, value, QByteArray());
            item.value = kept.data();
            item.valueLength = static_cast<int>(kept.size());
        }
    } else if (!value.isEmpty()) {
        values.index.insert(static_cast<int>(values.items.size()), hash);
        const QByteArrayView keptMac = keep(values, macPart, QByteArray());
        const QByteArrayView keptValue = keep(values, value, QByteArray());
        values.items.push_back(Item{keptMac.data(), keptValue.data(),
                                    static_cast<int>(keptMac.size()),
                                    static_cast<int>(keptValue.size())});
        ++values.count;
    }
    m_changed[slot(option)].insert(Key{macPart}, macPart);
}

void MachineOptions::removeMachine(const QByteArray& macPart)
{
    for (const MachineOption option : kAll)
        setValue(option, macPart, QByteArray());
}

bool MachineOptions::has(MachineOption option) const
{
    return m_values[slot(option)].count > 0;
}

// Changes not yet visited are forgotten along with the values.
void MachineOptions::clear()
{
    for (int i = 0; i < kOptionCount; ++i) {
        m_values[i] = Values();
        m_changed[i].clear();
    }
}

void MachineOptions::reserve(MachineOption option, qsizetype count)
{
    Values& values = m_values[slot(option)];
    values.items.reserve(static_cast<size_t>(count));
    // The index is sized only while there are no items, so the call belongs before the first
    // loadValue.
    if (values.items.empty())
        values.index.reserve(static_cast<size_t>(count));
}

void MachineOptions::loadValue(MachineOption option, QByteArrayView macPart, QByteArrayView value,
                               const QByteArray& source)
{
    Values& values = m_values[slot(option)];
    const int item = static_cast<int>(values.items.size());
    if (values.index.findOrInsert(macPart, nameHash(macPart), item, [&values](int i) {
            return values.items[static_cast<size_t>(i)].macView();
        }) >= 0)
        return;
    const QByteArrayView keptMac = keep(values, macPart, source);
    const QByteArrayView keptValue = keep(values, value, source);
    values.items.push_back(Item{keptMac.data(), keptValue.data(), static_cast<int>(keptMac.size()),
                                static_cast<int>(keptValue.size())});
    ++values.count;
}

// Values are looked up at the time of the visit: a key set twice comes once, with its last value,
// and a removed one with a null value. Within an option the order is the hash's, not that of the
// changes.
void MachineOptions::visitChanges(const ChangeVisitor& visit) const
{
    for (const MachineOption option : kAll) {
        const QHash<Key, QByteArray>& changed = m_changed[slot(option)];
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            visit(option, it.value(), value(option, it.key().text));
    }
}
