#include "MachineList.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

[[noreturn]] void throwInsertFailed()
{
    throw std::runtime_error("Unable to insert a line");
}

Qt::CheckState checkStateOf(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

MachineList::MachineList(QObject* parent) : QAbstractListModel(parent) {}

void MachineList::checkIndex(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
}

// Room is made before the model announces the rows, so that a failed
// allocation leaves both the list and any attached view as they were.
void MachineList::reserveFor(size_t extra)
{
    if (extra > static_cast<size_t>(INT_MAX) - m_entries.size()) {
        throwInsertFailed();
    }
    const size_t needed = m_entries.size() + extra;
    if (needed <= m_entries.capacity()) {
        return;
    }
    try {
        m_entries.reserve(std::max(needed, std::min<size_t>(2 * m_entries.capacity(), INT_MAX)));
    } catch (const std::bad_alloc&) {
        throwInsertFailed();
    } catch (const std::length_error&) {
        throwInsertFailed();
    }
}

void MachineList::appendEntry(const MachineEntry& entry)
{
    reserveFor(1);
    const int row = entryCount();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(entry);
    endInsertRows();
}

void MachineList::appendEntries(std::vector<MachineEntry> entries)
{
    if (entries.empty()) {
        return;
    }
    const int first = entryCount();
    const int last = first + static_cast<int>(entries.size()) - 1;
    if (m_entries.empty()) {
        // Taken over whole, so that a long list is never held twice.
        if (entries.size() > static_cast<size_t>(INT_MAX)) {
            throwInsertFailed();
        }
        beginInsertRows(QModelIndex(), first, last);
        m_entries.swap(entries);
        endInsertRows();
        return;
    }
    reserveFor(entries.size());
    beginInsertRows(QModelIndex(), first, last);
    std::move(entries.begin(), entries.end(), std::back_inserter(m_entries));
    endInsertRows();
}

void MachineList::removeEntry(int index)
{
    checkIndex(index);
    beginRemoveRows(QModelIndex(), index, index);
    m_entries.erase(m_entries.begin() + index);
    endRemoveRows();
    if (m_selected == index) {
        m_selected = -1;
        Q_EMIT selectedEntryChanged(m_selected);
    } else if (m_selected > index) {
        --m_selected;
        Q_EMIT selectedEntryChanged(m_selected);
    }
}

void MachineList::clearEntries()
{
    const bool hadSelection = m_selected != -1;
    beginResetModel();
    m_entries.clear();
    m_selected = -1;
    endResetModel();
    if (hadSelection) {
        Q_EMIT selectedEntryChanged(-1);
    }
}

int MachineList::entryCount() const
{
    return static_cast<int>(m_entries.size());
}

const MachineEntry& MachineList::entry(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<size_t>(index)];
}

void MachineList::setEntryParts(int index, const QByteArray& mac, const QByteArray& name)
{
    checkIndex(index);
    MachineEntry& entry = m_entries[static_cast<size_t>(index)];
    if (entry.mac == mac && entry.name == name) {
        return;
    }
    entry.mac = mac;
    entry.name = name;
    const QModelIndex at = createIndex(index, 0);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, EntryTextRole});
}

bool MachineList::isEntryChecked(int index) const
{
    checkIndex(index);
    return m_entries[static_cast<size_t>(index)].checked;
}

void MachineList::setEntryChecked(int index, bool checked)
{
    checkIndex(index);
    MachineEntry& entry = m_entries[static_cast<size_t>(index)];
    if (entry.checked == checked) {
        return;
    }
    entry.checked = checked;
    const QModelIndex at = createIndex(index, 0);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
}

void MachineList::toggleEntryCheck(int index)
{
    setEntryChecked(index, !isEntryChecked(index));
}

void MachineList::setAllChecked(bool checked)
{
    int first = -1;
    int last = -1;
    // Reads the count on every step, as every walk over the list does.
    for (int i = 0; i < entryCount(); ++i) {
        MachineEntry& entry = m_entries[static_cast<size_t>(i)];
        if (entry.checked != checked) {
            entry.checked = checked;
            if (first < 0) {
                first = i;
            }
            last = i;
        }
    }
    if (first >= 0) {
        Q_EMIT dataChanged(createIndex(first, 0), createIndex(last, 0), {Qt::CheckStateRole});
    }
}

void MachineList::checkAllEntries()
{
    setAllChecked(true);
}

void MachineList::uncheckAllEntries()
{
    setAllChecked(false);
}

int MachineList::countCheckedEntries() const
{
    int count = 0;
    for (int i = 0; i < entryCount(); ++i) {
        if (m_entries[static_cast<size_t>(i)].checked) {
            ++count;
        }
    }
    return count;
}

int MachineList::selectedEntry() const
{
    return m_selected;
}

void MachineList::setSelectedEntry(int index)
{
    if (index != -1) {
        checkIndex(index);
    }
    if (index == m_selected) {
        return;
    }
    m_selected = index;
    Q_EMIT selectedEntryChanged(m_selected);
}

bool MachineList::isEntryIndex(const QModelIndex& index) const
{
    // Views ask about the invalid root index too: that is no mistake to warn of.
    return index.isValid() &&
           QAbstractListModel::checkIndex(index, CheckIndexOption::IndexIsValid |
                                                     CheckIndexOption::ParentIsInvalid);
}

int MachineList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : entryCount();
}

QVariant MachineList::data(const QModelIndex& index, int role) const
{
    if (!isEntryIndex(index)) {
        return {};
    }
    const MachineEntry& entry = m_entries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLocal8Bit(entry.text());
    case Qt::CheckStateRole:
        return static_cast<int>(checkStateOf(entry.checked));
    case EntryTextRole:
        return entry.text();
    case Qt::AccessibleDescriptionRole:
        return m_describe ? m_describe(index.row()) : QString();
    default:
        return {};
    }
}

bool MachineList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !isEntryIndex(index)) {
        return false;
    }
    bool ok = false;
    const int state = value.toInt(&ok);
    if (!ok || (state != Qt::Checked && state != Qt::Unchecked)) {
        return false;
    }
    setEntryChecked(index.row(), state == Qt::Checked);
    return true;
}

Qt::ItemFlags MachineList::flags(const QModelIndex& index) const
{
    if (!isEntryIndex(index)) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}
