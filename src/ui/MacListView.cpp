/*
 * Shows the machine list and turns mouse and keyboard input into selection and check changes. The
 * MachineList holds the selected entry and the marks, and the view's own selection only mirrors
 * it. User input reaches the list through selectRow, toggleRow or selectionChanged, and the list's
 * signals come back through syncFromList. m_syncing breaks the loop between the two directions.
 */
#include "MacListView.h"

#include "Fonts.h"
#include "list/MachineList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Draws the rows; never toggles a mark itself (its default editorEvent
// toggles on release and again on a double click).
class CheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The option is a copy because initStyleOption fills in the row's text and check state, which
    // the style needs to place the indicator.
    QRect checkRect(QStyleOptionViewItem option, const QModelIndex& index) const
    {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    }

protected:
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }
};

} // namespace

MacListView::MacListView(QWidget* parent) : QListView(parent), m_machines(new MachineList(this))
{
    // checkBoxRect casts the delegate back to CheckDelegate without a test, so a delegate of
    // another type must not be set.
    setItemDelegate(new CheckDelegate(this));
    setModel(m_machines);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(Fonts::listFont());

    // Connected after setModel, so Qt's view and selection model handle a row change first and
    // syncFromList then has the last word.
    connect(m_machines, &MachineList::selectedEntryChanged, this, &MacListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::rowsInserted, this, &MacListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::rowsRemoved, this, &MacListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::modelReset, this, &MacListView::syncFromList);
}

QRect MacListView::checkBoxRect(int row) const
{
    const QModelIndex index = m_machines->index(row);
    // An empty rectangle contains no point, so onCheckBox answers false for a row that does not
    // exist.
    if (!index.isValid())
        return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // visualRect gives viewport coordinates, the same as the positions in the mouse events.
    option.rect = visualRect(index);
    return static_cast<CheckDelegate*>(itemDelegate())->checkRect(option, index);
}

bool MacListView::onCheckBox(int row, const QPoint& pos) const
{
    return checkBoxRect(row).contains(pos);
}

void MacListView::syncFromList()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_machines->SelectedEntry();
    if (row >= 0 && row < m_machines->EntryCount())
        selectionModel()->setCurrentIndex(m_machines->index(row),
                                          QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    m_syncing = false;
}

void MacListView::selectRow(int row)
{
    // The flag keeps selectionChanged from writing back while the view moves. It is dropped before
    // the list is told, so a signal from the list can still correct the view.
    m_syncing = true;
    const QModelIndex index = m_machines->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    m_machines->SetSelectedEntry(row);
    scrollTo(index);
}

void MacListView::toggleRow(int row)
{
    m_machines->ToggleEntryCheck(row);
}

void MacListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    // Only keyboard moves come through here; mouse and type-ahead select
    // directly, and changes Qt makes on its own (row removal) defer to the list.
    if (m_syncing || !m_userInput)
        return;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // Keeps a signal raised by SetSelectedEntry from changing the selection again while Qt is
    // still reporting this change.
    m_syncing = true;
    m_machines->SetSelectedEntry(row);
    m_syncing = false;
    if (row >= 0)
        m_userSelected = true;
}

void MacListView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // Selection and mark are settled before the signal goes out, so its receiver reads the new
    // state from the list.
    selectRow(index.row());
    if (onCheckBox(index.row(), pos))
        toggleRow(index.row());
    Q_EMIT entryClicked();
}

void MacListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging with the button down follows the pointer, without touching marks.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Moves within the selected row are dropped; otherwise each one would fill the edit boxes
    // again.
    if (!index.isValid() || index.row() == m_machines->SelectedEntry())
        return;
    selectRow(index.row());
    Q_EMIT entryClicked();
}

void MacListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press has already done the work, so the release must not reach Qt's own handling.
    event->accept();
}

void MacListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() != m_machines->SelectedEntry()) {
        selectRow(index.row());
        Q_EMIT entryClicked();
    }
    // The window's handler toggles the mark once. A double click on an unchecked box therefore
    // makes three toggles: the first press checks it, the handler unchecks it, the toggle below
    // checks it again. On the text only the handler toggles. The count is tested again below
    // because a handler may change the list.
    Q_EMIT entryDoubleClicked();
    // The second press of the pair, as a press on the check box would do.
    if (index.isValid() && index.row() < m_machines->EntryCount() && onCheckBox(index.row(), pos))
        toggleRow(index.row());
}

void MacListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers commandKeys =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Space is taken before the type-ahead, so it can't start a search. Shift is not a command key
    // and passes both tests.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & commandKeys)) {
        const int row = m_machines->SelectedEntry();
        if (row >= 0)
            toggleRow(row);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & commandKeys)) {
        keyboardSearch(text);
        event->accept();
        return;
    }
    // Only during the base call may selectionChanged write to the list. It notes a move in
    // m_userSelected, and the click signal waits until Qt has finished the key.
    m_userInput = true;
    m_userSelected = false;
    QListView::keyPressEvent(event);
    m_userInput = false;
    if (m_userSelected) {
        m_userSelected = false;
        Q_EMIT entryClicked();
    }
}

void MacListView::keyboardSearch(const QString& search)
{
    // Keys that follow each other quickly add up: "0" and then "1" look for "01". After a pause
    // the text starts over. The search begins at row 0 each time, and without a match the
    // selection stays.
    if (!m_searchClock.isValid() || m_searchClock.elapsed() >= m_typeAheadInterval)
        m_search.clear();
    m_searchClock.start();
    m_search += search;
    const int count = m_machines->EntryCount();
    for (int row = 0; row < count; ++row) {
        const QString entry = m_machines->index(row).data(Qt::DisplayRole).toString();
        if (entry.startsWith(m_search, Qt::CaseInsensitive)) {
            selectRow(row);
            Q_EMIT entryClicked();
            return;
        }
    }
}
