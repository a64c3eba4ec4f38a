#include "MainWindow.h"

#include "AutoSave.h"
#include "GuardedCall.h"
#include "HelpWindow.h"
#include "ListFileActions.h"
#include "MachineListView.h"
#include "MachinePropertiesDialog.h"
#include "MachineStatusMarks.h"
#include "MessageBoxes.h"
#include "Panel.h"
#include "ScreenPlacement.h"

#include "core/console/VersionText.h"
#include "core/machines/MacText.h"
#include "core/machines/MachineGroups.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/session/Session.h"
#include "core/text/ShownText.h"
#include "core/wake/WakeTarget.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>

namespace {

const char kCompanyCaption[] = "Lumeris";
// How wide a text from a file may show in a tip, in average characters: as
// many as a report line keeps of one, and never more than a third of the screen.
constexpr int kShownTextCharacters = 40;

// A box shows the session's bytes through the locale; what it shows goes
// back as bytes only once it differs, so bytes the locale cannot decode
// survive while nobody edits them.
void pushEdits(QLineEdit* box, const std::function<QByteArray()>& current,
               const std::function<void(const QByteArray&)>& store)
{
    // The comparison is made on decoded text. A byte the locale cannot decode shows as a
    // replacement character, and decoding the session's bytes again gives the same character, so
    // setting the box from the session stores nothing. The box is also the connection's context,
    // so the connection ends with it.
    QObject::connect(box, &QLineEdit::textChanged, box, [current, store](const QString& text) {
        if (text != QString::fromLocal8Bit(current()))
            store(text.toLocal8Bit());
    });
}

} // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    buildLayout();
    m_version->setCaption(versionCaption(session.executable()));
    m_company->setCaption(QLatin1String(kCompanyCaption));
    const SavedWindow& last = m_session.savedWindow();
    move(last.left, last.top);
    showSessionTexts();
    m_listFiles = new ListFileActions(m_session, this);
    m_autoSave = new AutoSave(m_session, this);
    connectHandlers();
    // Opt-in: a list without addresses looks and costs as it always did.
    if (m_session.hasMachineAddresses())
        m_statusMarks = new MachineStatusMarks(m_session, m_list, this);
}

// The help window is made without a parent, so no parent deletes it. The marks are a child of this
// window, but left to Qt they could outlive the list view, which their destructor still calls.
// Either pointer may be null, which delete accepts.
MainWindow::~MainWindow()
{
    // Before the list view it draws on.
    delete m_statusMarks;
    // The help window goes first, as it came last.
    delete m_help;
}

void MainWindow::showSessionTexts()
{
    const SavedWindow& last = m_session.savedWindow();
    m_host->setText(QString::fromLocal8Bit(last.hostText));
    m_mac->setText(QString::fromLocal8Bit(last.macText));
    m_name->setText(QString::fromLocal8Bit(last.nameText));
}

void MainWindow::connectHandlers()
{
    pushEdits(
        m_host, [this] { return m_session.savedWindow().hostText; },
        [this](const QByteArray& text) { m_session.setHostText(text); });
    pushEdits(
        m_mac, [this] { return m_session.savedWindow().macText; },
        [this](const QByteArray& text) { m_session.setMacText(text); });
    pushEdits(
        m_name, [this] { return m_session.savedWindow().nameText; },
        [this](const QByteArray& text) { m_session.setNameText(text); });

    const auto handle = [this](auto* control, auto signal, void (MainWindow::*slot)()) {
        connect(control, signal, this,
                [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    };
    handle(m_insert, &QPushButton::clicked, &MainWindow::insertEntry);
    handle(m_delete, &QPushButton::clicked, &MainWindow::removeSelectedEntry);
    handle(m_selectAll, &QPushButton::clicked, &MainWindow::checkAllEntries);
    handle(m_clearAll, &QPushButton::clicked, &MainWindow::uncheckAllEntries);
    handle(m_wakeUp, &QPushButton::clicked, &MainWindow::wakeCheckedEntries);
    handle(m_helpButton, &QPushButton::clicked, &MainWindow::showHelp);
    handle(m_list, &MachineListView::entryClicked, &MainWindow::showSelectedEntryInBoxes);
    handle(m_list, &MachineListView::entryDoubleClicked, &MainWindow::toggleSelectedEntry);
    connect(m_list, &MachineListView::menuRequested, this,
            [this](int row, const QPoint& at) { contextMenuFor(row)->popup(at); });

    // Keys of their own; no caption shows them, none moves a control.
    handle(m_mac, &QLineEdit::returnPressed, &MainWindow::insertEntry);
    handle(m_name, &QLineEdit::returnPressed, &MainWindow::insertEntry);
    const auto key = [&handle](QWidget* where, const QKeySequence& sequence,
                               Qt::ShortcutContext context, void (MainWindow::*slot)()) {
        auto* shortcut = new QShortcut(sequence, where);
        shortcut->setContext(context);
        handle(shortcut, &QShortcut::activated, slot);
    };
    key(m_list, QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, &MainWindow::removeSelectedEntry);
    key(this, QKeySequence(Qt::Key_F1), Qt::WindowShortcut, &MainWindow::showHelp);
    key(this, QKeySequence(Qt::Key_F2), Qt::WindowShortcut, &MainWindow::showSelectedProperties);
    // Not QKeySequence::Quit, which Windows leaves empty.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    m_list->setToolTipSource([this](int row) { return toolTipFor(row); });
}

QMenu* MainWindow::contextMenuFor(int row)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("pmList"));
        m_propertiesItem = m_menu->addAction(tr("Properties..."));
        m_propertiesItem->setObjectName(QStringLiteral("miProperties"));
        // Shown beside the item; in the window a shortcut of its own asks for it.
        m_propertiesItem->setShortcut(QKeySequence(Qt::Key_F2));
        m_propertiesItem->setShortcutContext(Qt::WidgetShortcut);
        m_propertiesItem->setShortcutVisibleInContextMenu(true);
        connect(m_propertiesItem, &QAction::triggered, this, [this] {
            // Shown only while the row still holds the entry the menu was opened on.
            const int row = m_menuRow;
            if (row >= 0 && row < m_session.machines().entryCount() &&
                m_session.machines().entry(row).mac == m_menuMac)
                guarded([this, row] { showProperties(row); });
        });
        m_menu->addSeparator();
        m_listFiles->addTo(m_menu);
        addTickGroupMenu(m_menu);
    }
    // The entry itself, not only its row: the list may change before the choice.
    m_menuRow = row;
    m_menuMac = row >= 0 ? m_session.machines().entry(row).mac : QByteArray();
    m_propertiesItem->setEnabled(row >= 0);
    fillTickGroupMenu();
    return m_menu;
}

void MainWindow::addTickGroupMenu(QMenu* menu)
{
    menu->addSeparator();
    m_tickGroupMenu = menu->addMenu(tr("Tick group"));
    m_tickGroupMenu->setObjectName(QStringLiteral("pmTickGroup"));
    m_tickGroupMenu->menuAction()->setObjectName(QStringLiteral("miTickGroup"));
}

void MainWindow::fillTickGroupMenu()
{
    // Items are kept and used again, never deleted: a box of one's handler
    // lets the menu open again while that handler runs.
    const QList<QByteArray> groups =
        MachineGroups::groupNames(m_session.machines(), m_session.machineOptions());
    for (qsizetype i = m_tickGroupItems.size(); i < groups.size(); ++i) {
        QAction* item = m_tickGroupMenu->addAction(QString());
        connect(item, &QAction::triggered, this, [this, item] {
            const QByteArray group = item->data().toByteArray();
            guarded([this, &group] { tickGroup(group); });
        });
        m_tickGroupItems.append(item);
    }
    for (qsizetype i = 0; i < m_tickGroupItems.size(); ++i) {
        QAction* item = m_tickGroupItems.at(i);
        item->setVisible(i < groups.size());
        if (i >= groups.size())
            continue;
        item->setData(groups.at(i));
        // A name from the file is plain text: an '&' is no mnemonic.
        item->setText(escapedControls(QString::fromLocal8Bit(groups.at(i)))
                          .replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    m_tickGroupMenu->menuAction()->setEnabled(!groups.isEmpty());
}

void MainWindow::tickGroup(const QByteArray& group)
{
    MachineList& list = m_session.machines();
    for (int i = 0; i < list.entryCount(); ++i)
        list.setEntryChecked(
            i, MachineGroups::isInGroup(m_session.machineOptions(), list.entry(i).mac, group));
    m_list->viewport()->update();
}

void MainWindow::showProperties(int row)
{
    const MachineEntry entry = m_session.machines().entry(row);
    const MachineOptions& options = m_session.machineOptions();
    const MachinePropertiesDialog::Values values{
        options.value(MachineOption::WakeHost, entry.mac),
        options.value(MachineOption::Port, entry.mac),
        options.value(MachineOption::Password, entry.mac),
        options.value(MachineOption::StatusAddress, entry.mac),
        options.value(MachineOption::Groups, entry.mac)};
    if (!m_properties) {
        m_properties = new MachinePropertiesDialog(this);
        m_properties->setAcceptCheck([this] { return mayStoreProperties(); });
        connect(m_properties, &QDialog::accepted, this,
                [this] { guarded([this] { storeProperties(); }); });
    }
    m_propertiesRow = row;
    m_properties->openFor(entry, values);
}

void MainWindow::showSelectedProperties()
{
    const int row = m_session.machines().selectedEntry();
    if (row < 0 || (m_properties && m_properties->isVisible()))
        return;
    // The item itself, as the menu would choose it for that entry.
    contextMenuFor(row);
    m_propertiesItem->trigger();
}

// Entries of one MAC share its keys: a MAC another entry has is taken only
// where the settings the two would share are the same already, so that no
// entry's own target is lost to the other's.
bool MainWindow::mayStoreProperties()
{
    const QByteArray mac = m_properties->typedMac();
    if (sameName(mac, m_properties->mac()))
        return true;
    const MachinePropertiesDialog::Values typed = m_properties->values();
    const MachineOptions& options = m_session.machineOptions();
    const MachineList& machines = m_session.machines();
    for (int i = 0; i < machines.entryCount(); ++i) {
        if (i == m_propertiesRow || !sameName(machines.entry(i).mac, mac))
            continue;
        const auto differs = [&](MachineOption option, const QByteArray& value) {
            return options.value(option, mac) != (value.isEmpty() ? QByteArray() : value);
        };
        if (differs(MachineOption::WakeHost, typed.host) ||
            differs(MachineOption::Port, typed.port) ||
            differs(MachineOption::Password, typed.password) ||
            differs(MachineOption::StatusAddress, typed.ip)) {
            MessageBoxes::message(tr("Another entry has this MAC address, with other settings!"));
            m_properties->macField()->setFocus();
            return false;
        }
        break;
    }
    return true;
}

void MainWindow::storeProperties()
{
    const QByteArray mac = m_properties->mac();
    const int row = m_propertiesRow;
    // The list may have changed while the dialog was open.
    if (row < 0 || row >= m_session.machines().entryCount() ||
        m_session.machines().entry(row).mac != mac)
        return;
    const MachinePropertiesDialog::Values& before = m_properties->openedValues();
    const MachinePropertiesDialog::Values after = m_properties->values();
    MachineOptions& options = m_session.machineOptions();
    // Only what was edited changes: a hand-written value keeps its bytes.
    const auto store = [&](MachineOption option, const QByteArray& was, const QByteArray& is) {
        if (is != was)
            options.setValue(option, mac, is);
    };
    store(MachineOption::WakeHost, before.host, after.host);
    store(MachineOption::Port, before.port, after.port);
    store(MachineOption::Password, before.password, after.password);
    store(MachineOption::StatusAddress, before.ip, after.ip);
    store(MachineOption::Groups, before.groups, after.groups);
    // The first address of the run turns the marks on.
    if (!m_statusMarks && m_session.hasMachineAddresses())
        m_statusMarks = new MachineStatusMarks(m_session, m_list, this);
    m_list->viewport()->update();
    m_autoSave->changed();
    // Last: its keys, the ones just stored among them, follow a new MAC.
    const QByteArray newMac = m_properties->typedMac();
    const QByteArray newName = m_properties->typedName();
    if (newMac != mac || newName != m_properties->openedName())
        m_session.changeEntry(row, newMac, newName);
}

QString MainWindow::toolTipFor(int row) const
{
    const QString target = targetTipFor(row);
    const QString mark = m_statusMarks ? m_statusMarks->describe(row) : QString();
    if (target.isEmpty() || mark.isEmpty())
        return target + mark;
    return target + QLatin1Char('\n') + mark;
}

QString MainWindow::targetTipFor(int row) const
{
    const MachineOptions& options = m_session.machineOptions();
    if (!options.has(MachineOption::WakeHost) && !options.has(MachineOption::Port) &&
        !options.has(MachineOption::Password))
        return QString();
    const QByteArray mac = m_session.machines().entry(row).mac;
    const QByteArray host = options.value(MachineOption::WakeHost, mac);
    const QByteArray port = options.value(MachineOption::Port, mac);
    const bool password = !options.value(MachineOption::Password, mac).isEmpty();
    if (host.isEmpty() && port.isNull() && !password)
        return QString();
    // The box's host where the entry has none of its own; the password is never
    // shown. A longer text from the file loses its middle, so that no tip is
    // wider than the screen, whatever its font.
    const QFontMetrics metrics(QToolTip::font());
    const int width = qMin(kShownTextCharacters * metrics.averageCharWidth(),
                           m_list->screen()->availableGeometry().width() / 3);
    const auto shown = [&metrics, width](const QByteArray& text) {
        return metrics.elidedText(QString::fromLocal8Bit(text), Qt::ElideMiddle, width);
    };
    const QString tip = shown(host.isEmpty() ? m_session.savedWindow().hostText : host) +
                        QLatin1Char(':') +
                        (port.isNull() ? QString::number(kWakePort) : shown(port));
    if (password)
        return tr("Wake target: %1 (with password)").arg(tip);
    return tr("Wake target: %1").arg(tip);
}

void MainWindow::insertEntry()
{
    const SavedWindow& last = m_session.savedWindow();
    switch (checkMacText(last.macText)) {
    case MacTextCheck::WrongLength:
        MessageBoxes::message(tr("A MAC address has 12 characters!"));
        return;
    case MacTextCheck::NotHexDigits:
        MessageBoxes::message(tr("A MAC address holds only the digits 0-9 and the letters A-F!"));
        return;
    case MacTextCheck::Valid:
        break;
    }
    m_session.machines().appendEntry(MachineEntry{last.macText, last.nameText});
}

void MainWindow::removeSelectedEntry()
{
    const int selected = m_session.machines().selectedEntry();
    // -1 stands for no selection and must not go on as a row number.
    if (selected == -1)
        return;
    m_session.removeEntry(selected);
}

void MainWindow::checkAllEntries()
{
    m_session.machines().checkAllEntries();
}

void MainWindow::uncheckAllEntries()
{
    m_session.machines().uncheckAllEntries();
}

void MainWindow::wakeCheckedEntries()
{
    const int count = m_session.machines().countCheckedEntries();
    if (count == 0) {
        MessageBoxes::message(tr("No computer is ticked!"));
        return;
    }
    const MessageBoxes::Answer answer =
        MessageBoxes::confirm(tr("Wake %n ticked computer(s)?", nullptr, count));
    if (answer != MessageBoxes::Yes)
        return;
    // The rounds dispatch events between them: a second press would ask
    // again and hold back the rounds still due until it was answered.
    bool sent = false;
    {
        const bool hadFocus = m_wakeUp->hasFocus();
        m_wakeUp->setEnabled(false);
        m_wakeUp->setToolTip(tr("Sending the wake-up rounds..."));
        // Back before the report, and after an error too.
        const auto rested = qScopeGuard([this, hadFocus] {
            m_wakeUp->setToolTip(QString());
            m_wakeUp->setEnabled(true);
            if (hadFocus)
                m_wakeUp->setFocus();
        });
        sent = m_session.wakeTickedRounds();
    }
    // Cut short by a signal, the program is ending: no report of a count not sent.
    if (!sent)
        return;
    MessageBoxes::message(tr("Wake-up sent to %n computer(s)!", nullptr, count));
}

void MainWindow::toggleSelectedEntry()
{
    const int selected = m_session.machines().selectedEntry();
    if (selected == -1)
        return;
    m_session.machines().toggleEntryCheck(selected);
}

void MainWindow::showSelectedEntryInBoxes()
{
    const int selected = m_session.machines().selectedEntry();
    if (selected == -1)
        return;
    const MachineEntry entry = m_session.machines().entry(selected);
    m_session.setMacText(entry.mac);
    m_session.setNameText(entry.name);
    m_mac->setText(QString::fromLocal8Bit(m_session.savedWindow().macText));
    m_name->setText(QString::fromLocal8Bit(m_session.savedWindow().nameText));
}

// The window is kept after its first use and shown again next time; the destructor deletes it.
void MainWindow::showHelp()
{
    if (!m_help)
        m_help = new HelpWindow();
    m_help->showModal(this);
}

// Showing and hiding both pass through here. Placement happens before the first showing, so the
// window does not appear in one place and jump to another, and once only, so hiding and showing it
// again keeps the place the user gave it.
void MainWindow::setVisible(bool visible)
{
    if (visible && !m_placed) {
        m_placed = true;
        placeOnScreen();
    }
    QWidget::setVisible(visible);
}

void MainWindow::placeOnScreen()
{
    // A saved position is used as it is unless no screen would show any of
    // the window; then the window goes to the middle of the primary screen.
    const QRect frame(pos(), frameGeometry().size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        // Any overlap is enough. On a single screen 1920 pixels wide, a window saved at left 1900
        // keeps its place with 20 pixels showing, while one saved at 2000 is centred.
        if (screen->geometry().intersects(frame))
            return;
    }
    centreOnPrimaryScreen(this, frame.size());
}

// pos() counts from the frame, as move() in the constructor does. The event's own position leaves
// the frame out, and saving it would shift the window by the frame's width and title height at
// each start.
void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The frame's place, as the file keeps it.
    m_session.setPosition(pos().x(), pos().y());
}

// The session is told before the window goes; accepting the event then lets it close.
void MainWindow::closeEvent(QCloseEvent* event)
{
    m_session.requestEnd();
    event->accept();
}
