#include "MachineOptions.h"

namespace {

// Valid only while `text` lives: for lookups, which then allocate nothing.
QByteArray borrowed(QByteArrayView text)
{
    return QByteArray::fromRawData(text.data(), text.size());
}

} // namespace

QByteArray MachineOptions::value(MachineOption option, QByteArrayView macPart) const
{
    const QHash<Key, QByteArray>& values = m_values[slot(option)];
    if (values.isEmpty())
        return QByteArray();
    return values.value(Key{borrowed(macPart)});
}

void MachineOptions::setValue(MachineOption option, const QByteArray& macPart,
                              const QByteArray& value)
{
    if (value.isEmpty())
        m_values[slot(option)].remove(Key{macPart});
    else
        m_values[slot(option)].insert(Key{macPart}, value);
    m_changed[slot(option)].insert(Key{macPart}, macPart);
}

void MachineOptions::removeMachine(const QByteArray& macPart)
{
    for (const MachineOption option : kAll)
        setValue(option, macPart, QByteArray());
}

bool MachineOptions::has(MachineOption option) const
{
    return !m_values[slot(option)].isEmpty();
}

void MachineOptions::clear()
{
    for (int i = 0; i < kOptionCount; ++i) {
        m_values[i].clear();
        m_changed[i].clear();
    }
}

void MachineOptions::reserve(MachineOption option, qsizetype count)
{
    m_values[slot(option)].reserve(count);
}

void MachineOptions::loadValue(MachineOption option, QByteArrayView macPart, QByteArrayView value)
{
    QHash<Key, QByteArray>& values = m_values[slot(option)];
    // The stored key must own its bytes: the file's go once the load is done.
    if (!values.contains(Key{borrowed(macPart)}))
        values.insert(Key{macPart.toByteArray()},
                      value.isEmpty() ? QByteArray("") : value.toByteArray());
}

void MachineOptions::visitChanges(const ChangeVisitor& visit) const
{
    for (const MachineOption option : kAll) {
        const QHash<Key, QByteArray>& values = m_values[slot(option)];
        const QHash<Key, QByteArray>& changed = m_changed[slot(option)];
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            visit(option, it.value(), values.value(it.key()));
    }
}
