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
        return values.macOf(values.items[static_cast<size_t>(item)]);
    });
}

int MachineOptions::Values::keep(QByteArrayView text, const QByteArray& from)
{
    const char* begin = from.constData();
    if (!from.isNull() && text.data() >= begin &&
        text.data() + text.size() <= begin + from.size()) {
        // One file's bytes are kept: texts in another are copied.
        if (source.isNull())
            source = from;
        if (source.constData() == begin)
            return static_cast<int>(text.data() - begin);
    }
    own.push_back(text.toByteArray());
    return -static_cast<int>(own.size());
}

QByteArray MachineOptions::valueOf(const Values& values, const Item& item)
{
    if (item.valueLength == 0)
        return QByteArray(""); // present, empty
    return partOf(values.valueOf(item), values.source);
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
    if (next < values.items.size() && values.items[next].macLength >= 0 &&
        sameName(values.macOf(values.items[next]), macPart)) {
        values.hint = static_cast<qsizetype>(next);
        return &values.items[next];
    }
    const qsizetype at = find(values, macPart, nameHash(macPart));
    if (at < 0)
        return nullptr;
    values.hint = values.index.entryAt(at);
    return &values.items[static_cast<size_t>(values.hint)];
}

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
    return m_values[slot(option)].valueOf(*item);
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
            item.valueAt = values.keep(value, QByteArray());
            item.valueLength = static_cast<int>(value.size());
        }
    } else if (!value.isEmpty()) {
        values.index.insert(static_cast<int>(values.items.size()), hash);
        values.items.push_back(
            Item{values.keep(macPart, QByteArray()), static_cast<int>(macPart.size()),
                 values.keep(value, QByteArray()), static_cast<int>(value.size())});
        ++values.count;
    }
    m_changed[slot(option)].insert(Key{macPart}, macPart);
}

void MachineOptions::copyMachine(const QByteArray& from, const QByteArray& to, bool move)
{
    const bool sameKey = sameName(from, to);
    for (const MachineOption option : kAll) {
        const QByteArray value = this->value(option, from);
        if (value.isNull() && !has(option))
            continue;
        if (move && !sameKey)
            setValue(option, from, QByteArray());
        // A key of another case is written as the new one names it.
        if (!value.isNull() || !sameKey)
            setValue(option, to, value);
    }
}

bool MachineOptions::sameOptions(QByteArrayView a, QByteArrayView b) const
{
    for (const MachineOption option : kAll) {
        if (this->value(option, a) != this->value(option, b))
            return false;
    }
    return true;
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
    const int item = static_cast<int>(values.items.size());
    if (values.index.findOrInsert(macPart, nameHash(macPart), item, [&values](int i) {
            return values.macOf(values.items[static_cast<size_t>(i)]);
        }) >= 0)
        return;
    values.items.push_back(Item{values.keep(macPart, source), static_cast<int>(macPart.size()),
                                values.keep(value, source), static_cast<int>(value.size())});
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
