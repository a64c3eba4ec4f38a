#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <vector>

// The machine list: ordered entries "MAC=name" with a check mark each.
// Entries keep their exact bytes; display converts with the local 8-bit codec.
// Index errors throw std::out_of_range("List index out of bounds (N)");
// a refused insert throws std::runtime_error("Unable to insert a line").
class MachineList : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MachineList(QObject* parent = nullptr);

    void appendEntry(const QByteArray& text);
    // Same as appendEntry for each text, announced to views as one insertion.
    void appendEntries(const QList<QByteArray>& texts);
    void removeEntry(int index);
    void clearEntries();
    int entryCount() const;
    QByteArray entryText(int index) const;
    bool isEntryChecked(int index) const;
    void setEntryChecked(int index, bool checked);
    void toggleEntryCheck(int index);
    void checkAllEntries();
    void uncheckAllEntries();
    int countCheckedEntries() const;

    // Selection belongs to the list so that logic and tests need no view.
    int selectedEntry() const;
    void setSelectedEntry(int index); // -1 clears; out of range throws

    // The entry's exact bytes, for views that must not go through a codec.
    static constexpr int EntryTextRole = Qt::UserRole + 1;

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void selectedEntryChanged(int index);

private:
    struct Entry
    {
        QByteArray text;
        bool checked = false;
    };
    void checkIndex(int index) const;
    bool isEntryIndex(const QModelIndex& index) const;
    void reserveFor(size_t extra);
    void setAllChecked(bool checked);

    std::vector<Entry> m_entries;
    int m_selected = -1;
};
