#pragma once

#include <QAbstractListModel>
#include <QByteArray>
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

    void AppendEntry(const QByteArray& text);
    void RemoveEntry(int index);
    void ClearEntries();
    int EntryCount() const;
    QByteArray EntryText(int index) const;
    bool IsEntryChecked(int index) const;
    void SetEntryChecked(int index, bool checked);
    void ToggleEntryCheck(int index);
    void CheckAllEntries();
    void UncheckAllEntries();
    int CountCheckedEntries() const;

    // Selection belongs to the list so that logic and tests need no view.
    int SelectedEntry() const;
    void SetSelectedEntry(int index); // -1 clears; out of range throws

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

    std::vector<Entry> m_entries;
    int m_selected = -1;
};
