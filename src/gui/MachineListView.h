#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <functional>

class MachineList;

// The state a row shows at its right end, where the machine has an address.
enum class StatusMark
{
    None,
    NotKnown,
    Answering,
    Silent,
    Waking // woken, not answering yet
};

// The check list of machines over its MachineList model. Check marks are
// toggled here, not by the delegate: a press on the check box inverts once,
// Space inverts the selected entry, and a double click raises entryDoubleClicked
// once after the first press, its second press inverting again on the check box.
// The selection is the list's selectedEntry; a selection by the user (mouse,
// arrow keys, type-ahead) raises entryClicked. A right click, the Menu key or
// Shift+F10 raises menuRequested for the entry under the mouse or the selected
// one; a row's tooltip comes from the tooltip source, as plain text.
class MachineListView : public QListView
{
    Q_OBJECT
public:
    // The list outlives the view: a session owns it.
    explicit MachineListView(MachineList& machines, QWidget* parent = nullptr);

    MachineList& machines() const { return *m_machines; }

    // The check box area of a row, in viewport coordinates.
    QRect checkBoxRect(int row) const;

    // Type-ahead: selects the first entry whose text begins with what was
    // typed, in any case; else the first whose name does.
    void keyboardSearch(const QString& search) override;

    // The marks come from the function; without one no row has a mark.
    void setStatusMarks(std::function<StatusMark(int row)> markOf);
    StatusMark statusMarkOf(int row) const;
    // Where a row's mark is drawn, in viewport coordinates.
    QRect statusMarkRect(int row) const;

    // Keys typed less than this apart add up to one search text.
    void setTypeAheadInterval(int milliseconds) { m_typeAheadInterval = milliseconds; }

    // The tooltip of a row, shown as the plain text it is; empty: none.
    void setToolTipSource(std::function<QString(int row)> source)
    {
        m_toolTipSource = std::move(source);
    }

Q_SIGNALS:
    void entryClicked();
    void entryDoubleClicked();
    // row -1: no entry there.
    void menuRequested(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void syncFromList();
    void selectRow(int row);
    void toggleRow(int row);
    bool onCheckBox(int row, const QPoint& pos) const;

    MachineList* m_machines;
    bool m_syncing = false;
    bool m_userInput = false;
    bool m_userSelected = false;
    int m_typeAheadInterval = 500;
    QString m_search;
    QElapsedTimer m_searchClock;
    std::function<QString(int row)> m_toolTipSource;
    std::function<StatusMark(int row)> m_markOf;
};
