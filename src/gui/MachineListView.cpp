#include "MachineListView.h"

#include "Colours.h"
#include "Fonts.h"
#include "core/machines/MachineList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// A small disc at the right end of the row, inside it.
QRect markRectIn(const QRect& row)
{
    // The row height less 8, held between 4 and 10: a row 16 high gets a disc of 8 with 4 pixels
    // above and below it, a row 30 high one of 10.
    const int size = qBound(4, row.height() - 8, 10);
    return QRect(row.right() - size - 4, row.top() + (row.height() - size) / 2, size, size);
}

// Draws the rows; never toggles a mark itself (its default editorEvent
// toggles on release and again on a double click).
class CheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const auto* view = qobject_cast<const MachineListView*>(option.widget);
        const StatusMark mark = view ? view->statusMarkOf(index.row()) : StatusMark::None;
        if (mark == StatusMark::None)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect disc = markRectIn(option.rect);
        if (mark == StatusMark::NotKnown) {
            painter->setPen(Colours::kNotKnown);
            painter->setBrush(Qt::NoBrush);
        } else if (mark == StatusMark::Waking) {
            painter->setPen(Colours::kWaking);
            painter->setBrush(Colours::kWaking);
        } else {
            const QColor color =
                mark == StatusMark::Answering ? Colours::kAnswering : Colours::kSilent;
            painter->setPen(color);
            painter->setBrush(color);
        }
        painter->drawEllipse(disc);
        painter->restore();
    }

    // The option is a copy because initStyleOption() fills in the row's data, check state
    // included; the style needs that to place the check box.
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

MachineListView::MachineListView(MachineList& machines, QWidget* parent)
    : QListView(parent), m_machines(&machines)
{
    setItemDelegate(new CheckDelegate(this));
    setModel(m_machines);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(Fonts::listFont());

    // Slots run in the order they were connected, and setModel() has connected the view's own
    // already. So syncFromList() comes after Qt has dealt with the change and can restore the
    // selection that a reset clears.
    connect(m_machines, &MachineList::selectedEntryChanged, this, &MachineListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::rowsInserted, this, &MachineListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::rowsRemoved, this, &MachineListView::syncFromList);
    connect(m_machines, &QAbstractItemModel::modelReset, this, &MachineListView::syncFromList);
}

// An invalid row gives an empty rectangle, which contains no point, so onCheckBox() is false for
// it. The cast relies on the delegate set in the constructor.
QRect MachineListView::checkBoxRect(int row) const
{
    const QModelIndex index = m_machines->index(row);
    if (!index.isValid())
        return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<CheckDelegate*>(itemDelegate())->checkRect(option, index);
}

// The function is called for each row painted, so it should be quick. The view does not notice
// when its answers change later; the viewport must then be updated again.
void MachineListView::setStatusMarks(std::function<StatusMark(int row)> markOf)
{
    m_markOf = std::move(markOf);
    viewport()->update();
}

StatusMark MachineListView::statusMarkOf(int row) const
{
    // Calling an empty std::function would throw, so it is tested before use.
    if (!m_markOf || row < 0 || row >= m_machines->entryCount())
        return StatusMark::None;
    return m_markOf(row);
}

QRect MachineListView::statusMarkRect(int row) const
{
    const QRect rect = visualRect(m_machines->index(row));
    return rect.isValid() ? markRectIn(rect) : QRect();
}

bool MachineListView::onCheckBox(int row, const QPoint& pos) const
{
    return checkBoxRect(row).contains(pos);
}

// Carries the list's selection to the view. After rows have gone the entry may lie outside the
// list, hence the check at both ends; the view then shows no selection.
void MachineListView::syncFromList()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_machines->selectedEntry();
    if (row >= 0 && row < m_machines->entryCount())
        selectionModel()->setCurrentIndex(m_machines->index(row),
                                          QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    m_syncing = false;
}

// The view is changed with m_syncing set, so selectionChanged() does not write to the list. The
// list is told with the flag down again, so if it signals, syncFromList() runs and the view
// follows what the list holds. Raising entryClicked is left to the callers.
void MachineListView::selectRow(int row)
{
    m_syncing = true;
    const QModelIndex index = m_machines->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    m_machines->setSelectedEntry(row);
    scrollTo(index);
}

void MachineListView::toggleRow(int row)
{
    m_machines->toggleEntryCheck(row);
}

void MachineListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    // Only keyboard moves come through here; mouse and type-ahead select
    // directly, and changes Qt makes on its own (row removal) defer to the list.
    if (m_syncing || !m_userInput)
        return;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // Keeps the list's signal from setting the selection again while Qt is still in the middle of
    // changing it.
    m_syncing = true;
    m_machines->setSelectedEntry(row);
    m_syncing = false;
    // Only noted here: keyPressEvent() raises entryClicked once QListView is done with the key.
    if (row >= 0)
        m_userSelected = true;
}

// The base handler is not called, so Qt's own selecting and dragging stay out of it. The row is
// selected and its mark inverted before entryClicked, so a slot sees the final state. A press
// below the last row leaves the selection alone.
void MachineListView::mousePressEvent(QMouseEvent* event)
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
    selectRow(index.row());
    if (onCheckBox(index.row(), pos))
        toggleRow(index.row());
    Q_EMIT entryClicked();
}

void MachineListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging with the button down follows the pointer, without touching marks.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Moves within the selected row end here, so entryClicked is raised on entering another row
    // and not for each move.
    if (!index.isValid() || index.row() == m_machines->selectedEntry())
        return;
    selectRow(index.row());
    Q_EMIT entryClicked();
}

// The press has done the work; without the base handler QAbstractItemView does not raise its
// clicked signal.
void MachineListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// Qt sends this event in place of the second press, so mousePressEvent() sees only the first. On
// the check box the first press inverts the mark and this one inverts it back. entryDoubleClicked
// is raised even where there is no row.
void MachineListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() != m_machines->selectedEntry()) {
        selectRow(index.row());
        Q_EMIT entryClicked();
    }
    // A slot may shorten the list, and a plain QModelIndex is not updated when that happens; so
    // the row is compared with the count again before the toggle.
    Q_EMIT entryDoubleClicked();
    // The second press of the pair, as a press on the check box would do.
    if (index.isValid() && index.row() < m_machines->entryCount() && onCheckBox(index.row(), pos))
        toggleRow(index.row());
}

void MachineListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers commandKeys =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10 || (event->key() == Qt::Key_Menu && !(event->modifiers() & commandKeys))) {
        const int row = m_machines->selectedEntry();
        // Without a selection the rectangle is null and its bottom left is (0, -1), outside the
        // viewport, so the menu goes to the corner just as for a row scrolled out of view.
        const QRect rect = row >= 0 ? visualRect(m_machines->index(row)) : QRect();
        // Below the selected row where it shows, else at the list's corner.
        const QPoint at =
            viewport()->rect().contains(rect.bottomLeft()) ? rect.bottomLeft() : QPoint(0, 0);
        Q_EMIT menuRequested(row, viewport()->mapToGlobal(at));
        event->accept();
        return;
    }
    // Tested before type-ahead, so a plain Space inverts the mark and does not add a blank to the
    // search text.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & commandKeys)) {
        const int row = m_machines->selectedEntry();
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
    // m_userInput is set only while QListView handles the key, which tells selectionChanged() that
    // the user made the move. It is down again before entryClicked, so changes made by a slot do
    // not count as the user's.
    m_userInput = true;
    m_userSelected = false;
    QListView::keyPressEvent(event);
    m_userInput = false;
    if (m_userSelected) {
        m_userSelected = false;
        Q_EMIT entryClicked();
    }
}

void MachineListView::keyboardSearch(const QString& search)
{
    if (!m_searchClock.isValid() || m_searchClock.elapsed() >= m_typeAheadInterval)
        m_search.clear();
    m_searchClock.start();
    m_search += search;
    const int count = m_machines->entryCount();
    for (int row = 0; row < count; ++row) {
        const QString entry = m_machines->index(row).data(Qt::DisplayRole).toString();
        if (entry.startsWith(m_search, Qt::CaseInsensitive)) {
            selectRow(row);
            Q_EMIT entryClicked();
            return;
        }
    }
    // People remember names, not MACs.
    for (int row = 0; row < count; ++row) {
        const QString name = QString::fromLocal8Bit(m_machines->entry(row).name);
        if (name.startsWith(m_search, Qt::CaseInsensitive)) {
            selectRow(row);
            Q_EMIT entryClicked();
            return;
        }
    }
}

void MachineListView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    int row = m_machines->selectedEntry();
    // A right click reports the row under the pointer, or -1, and does not select it; the other
    // reasons use the selected entry.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        row = index.isValid() ? index.row() : -1;
    }
    Q_EMIT menuRequested(row, event->globalPos());
}

bool MachineListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip =
            index.isValid() && m_toolTipSource ? m_toolTipSource(index.row()) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            // As the plain text it is: a tip takes text that looks like
            // markup for markup, and this text comes from the settings file.
            const QString shown = QLatin1String("<p style=\"white-space:pre\">") +
                                  tip.toHtmlEscaped() + QLatin1String("</p>");
            QToolTip::showText(help->globalPos(), shown, viewport(), visualRect(index));
        }
        return true;
    }
    return QListView::viewportEvent(event);
}
