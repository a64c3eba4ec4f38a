#include "MachineOptions.h"

namespace {

QByteArray lowerAscii(QByteArrayView text)
{
    QByteArray lower = text.toByteArray();
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    }
    return lower;
}

} // namespace

QByteArray MachineOptions::value(MachineOption option, QByteArrayView macPart) const
{
    const QHash<QByteArray, QByteArray>& values = m_values[slot(option)];
    if (values.isEmpty())
        return QByteArray();
    return values.value(lowerAscii(macPart));
}

void MachineOptions::setValue(MachineOption option, const QByteArray& macPart,
                              const QByteArray& value)
{
    const QByteArray key = lowerAscii(macPart);
    if (value.isEmpty())
        m_values[slot(option)].remove(key);
    else
        m_values[slot(option)].insert(key, value);
    m_changed[slot(option)].insert(key, macPart);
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

void MachineOptions::loadValue(MachineOption option, QByteArrayView macPart, QByteArrayView value)
{
    QHash<QByteArray, QByteArray>& values = m_values[slot(option)];
    const QByteArray key = lowerAscii(macPart);
    if (!values.contains(key))
        values.insert(key, value.isEmpty() ? QByteArray("") : value.toByteArray());
}

void MachineOptions::visitChanges(const ChangeVisitor& visit) const
{
    for (const MachineOption option : kAll) {
        const QHash<QByteArray, QByteArray>& values = m_values[slot(option)];
        const QHash<QByteArray, QByteArray>& changed = m_changed[slot(option)];
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            visit(option, it.value(), values.value(it.key()));
    }
}
