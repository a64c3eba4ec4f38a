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
    part.ptr = const_cast<char*>(text.data());
    part.size = text.size();
    return QByteArray(std::move(part));
}

} // namespace

qsizetype MachineOptions::find(const Values& values, QByteArrayView macPart, quint32 hash)
{
    return values.index.find(macPart, hash, [&values](int item) {
        return QByteArrayView(values.items[static_cast<size_t>(item)].macPart);
    });
}

QByteArray MachineOptions::value(MachineOption option, QByteArrayView macPart) const
{
    const Values& values = m_values[slot(option)];
    if (values.count == 0)
        return QByteArray();
    const qsizetype at = find(values, macPart, nameHash(macPart));
    if (at < 0)
        return QByteArray();
    return values.items[static_cast<size_t>(values.index.entryAt(at))].value;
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
            item.value = value;
        }
    } else if (!value.isEmpty()) {
        values.index.insert(static_cast<int>(values.items.size()), hash);
        values.items.push_back(Item{macPart, value});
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
    if (values.items.empty())
        values.index.reserve(static_cast<size_t>(count));
}

void MachineOptions::loadValue(MachineOption option, QByteArrayView macPart, QByteArrayView value,
                               const QByteArray& source)
{
    Values& values = m_values[slot(option)];
    const quint32 hash = nameHash(macPart);
    if (find(values, macPart, hash) >= 0)
        return;
    values.index.insert(static_cast<int>(values.items.size()), hash);
    values.items.push_back(
        Item{partOf(macPart, source), value.isEmpty() ? QByteArray("") : partOf(value, source)});
    ++values.count;
}

void MachineOptions::visitChanges(const ChangeVisitor& visit) const
{
    for (const MachineOption option : kAll) {
        const QHash<Key, QByteArray>& changed = m_changed[slot(option)];
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            visit(option, it.value(), value(option, it.key().text));
    }
}
