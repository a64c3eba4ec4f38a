#pragma once

#include "MachineEntry.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <functional>
#include <vector>

// The machine list: ordered entries (MAC part, name part, check mark) with
// their exact bytes; a row shows "MAC=name" through the local 8-bit codec.
// Index errors throw std::out_of_range("List index out of bounds (N)");
// a refused insert throws std::runtime_error("Unable to insert a line").
class MachineList : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MachineList(QObject* parent = nullptr);

    void appendEntry(const MachineEntry& entry);
    // Same as appendEntry for each entry, announced to views as one insertion.
    void appendEntries(std::vector<MachineEntry> entries);
    void removeEntry(int index);
    void clearEntries();
    int entryCount() const;
    // Valid until the list changes: a caller that lets events run copies it.
    const MachineEntry& entry(int index) const;
    // A new MAC part and name for the entry, in its place, its mark kept.
    void setEntryParts(int index, const QByteArray& mac, const QByteArray& name);
    bool isEntryChecked(int index) const;
    void setEntryChecked(int index, bool checked);
    void toggleEntryCheck(int index);
    void checkAllEntries();
    void uncheckAllEntries();
    int countCheckedEntries() const;

    // Selection belongs to the list so that logic and tests need no view.
    int selectedEntry() const;
    void setSelectedEntry(int index); // -1 clears; out of range throws

    // The row's "MAC=name" in exact bytes, for views that must not go through a codec.
    static constexpr int EntryTextRole = Qt::UserRole + 1;

    // What a row's accessible description says (its state, in words); none
    // without a source.
    void setRowDescriptions(std::function<QString(int row)> describe)
    {
        m_describe = std::move(describe);
    }

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void selectedEntryChanged(int index);

private:
    void checkIndex(int index) const;
    bool isEntryIndex(const QModelIndex& index) const;
    void reserveFor(size_t extra);
    void setAllChecked(bool checked);

    std::vector<MachineEntry> m_entries;
    int m_selected = -1;
    std::function<QString(int row)> m_describe;
};
