/*
 * Loads the settings, carries out the arguments in turn, and keeps list, options and settings file
 * in step while entries change. start() comes first, since it sets the path that saves and edits
 * use. A wake runs in rounds with a pause between them and, when addresses are stored, notes its
 * machines in m_woken, from which a later /WAIT takes those to ask. Long work lets events through,
 * so another call can arrive in the middle of a save; m_saving marks that time, and edits of the
 * file are queued until it is over. Interruption is polled through isInterrupted() and comes back
 * as false.
 */
#include "Session.h"

#include "BatchArguments.h"
#include "WaitRound.h"
#include "core/console/Console.h"
#include "core/i18n/LocalMessage.h"
#include "core/machines/MachineGroups.h"
#include "core/net/SendStopped.h"
#include "core/net/UdpSender.h"
#include "core/probe/MachineProbe.h"
#include "core/settings/SettingsLocation.h"
#include "core/text/AsciiText.h"
#include "core/text/ShownText.h"
#include "core/wake/Wake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

constexpr qint64 kEventPassIntervalMs = 4;

} // namespace

Session::Session(QObject* parent) : QObject(parent), m_sender(new UdpSender(this)) {}

Session::~Session() = default;

// The list must be loaded before the arguments act on it. An error in an argument, such as a
// wrongly written switch, passes through here to the caller and leaves m_startCutShort unchanged.
void Session::start(const std::filesystem::path& executable, const QList<QByteArray>& arguments)
{
    m_executable = executable;
    m_settingsPath = settingsPathFor(executable);
    m_last = loadSettings(
        m_settingsPath, m_machines, m_options, m_rounds, [this] { eventPass(); }, &m_fileBytes);
    QCoreApplication::processEvents();
    // Like /EXIT, it holds wherever it stands.
    m_verbose = hasSwitch(arguments, "/VERBOSE");
    m_startCutShort = !runArguments(arguments);
}

// Catches SendStopped for the MAC arguments; the ticked and named wakes catch their own. Other
// exceptions go on to the caller.
bool Session::runArguments(const QList<QByteArray>& arguments)
{
    try {
        return handleArguments(arguments);
    } catch (const SendStopped&) {
        m_lookupLeftWaiting = true;
        return false;
    }
}

bool Session::handleArguments(const QList<QByteArray>& arguments)
{
    BatchActions actions;
    actions.end = [this] { requestEnd(); };
    actions.wakeTicked = [this] { return wakeTickedRounds(); };
    actions.wait = [this](int seconds) { return waitForWokenMachines(seconds); };
    actions.wakeMac = [this](const QByteArray& macText) {
        if (!sendMacArgument(macText))
            return false;
        noteWokenMac(macText);
        return true;
    };
    actions.wakeNamed = [this](const QByteArray& name) { return wakeNamed(name); };
    actions.setHost = [this](const QByteArray& host) { m_oneOffHost = host; };
    actions.setPort = [this](quint16 port) { m_oneOffPort = port; };
    actions.namesMachine = [this](const QByteArray& text) { return namesMachine(text); };
    actions.interrupted = [this] { return isInterrupted(); };
    // Cleared for each run, so that a host or port from earlier arguments does not reach this one.
    // Within a run they hold from where they stand: in "/HOST:a MAC1 /HOST:b MAC2" the second MAC
    // goes to b.
    m_oneOffHost.reset();
    m_oneOffPort.reset();
    return runBatchArguments(arguments, actions);
}

void Session::setPosition(int left, int top)
{
    m_last.left = left;
    m_last.top = top;
}

// With repeat 3 it sends in rounds 0, 1 and 2 and pauses before the last two. Only here does the
// plan get the one-off host and port; named and ticked wakes go without them.
bool Session::sendMacArgument(const QByteArray& macText)
{
    for (int round = 0; round < m_rounds.repeat; ++round) {
        if (round > 0 && !pauseBetweenRounds())
            return false;
        WakePlan plan = wakePlan();
        plan.oneOffHost = m_oneOffHost;
        plan.oneOffPort = m_oneOffPort;
        sendMagicPacket(plan, m_machines, macText);
    }
    return true;
}

bool Session::wakeTickedRounds()
{
    try {
        const bool done = walkTickedEntries();
        if (done)
            noteCheckedWoken();
        return done;
    } catch (const SendStopped&) {
        m_lookupLeftWaiting = true;
        return false;
    }
}

WakePlan Session::wakePlan()
{
    WakePlan plan{*m_sender, m_options, [this] { return m_last.hostText; },
                  [this] { return isInterrupted(); }};
    if (m_verbose) {
        plan.sent = [](const QByteArray& mac, const Datagram& datagram) {
            writeOutputLine(mac + " -> " + QHostAddress(datagram.address).toString().toLatin1() +
                            ':' + QByteArray::number(datagram.port));
        };
    }
    return plan;
}

bool Session::namesMachine(const QByteArray& text) const
{
    for (int i = 0; i < m_machines.entryCount(); ++i) {
        if (MachineGroups::isNamed(m_options, m_machines.entry(i), text))
            return true;
    }
    return false;
}

bool Session::wakeNamed(const QByteArray& name)
{
    if (!namesMachine(name))
        throw std::invalid_argument(localMessage(
            "Session", QT_TRANSLATE_NOOP("Session", "no machine or group is named \"%1\""),
            {escapedControls(name)}));
    // Judges an entry by its present name and groups each time it is asked, in the rounds and
    // again for the notes below.
    const EntryChoice chosen = [this, name](const MachineEntry& entry) {
        return MachineGroups::isNamed(m_options, entry, name);
    };
    try {
        for (int round = 0; round < m_rounds.repeat; ++round) {
            if (round > 0 && !pauseBetweenRounds())
                return false;
            if (!wakeChosenEntries(m_machines, wakePlan(), chosen))
                return false;
        }
    } catch (const SendStopped&) {
        m_lookupLeftWaiting = true;
        return false;
    }
    if (hasMachineAddresses()) {
        QList<QByteArray> woken;
        for (int i = 0; i < m_machines.entryCount(); ++i) {
            const MachineEntry& entry = m_machines.entry(i);
            if (!chosen(entry))
                continue;
            // A machine without an address is noted too, marked so, but stays out of the signal's
            // list, which may therefore be empty.
            const bool hasAddress = !machineAddress(entry.mac).isEmpty();
            m_woken.note(entry, hasAddress);
            if (hasAddress)
                woken.append(entry.mac);
        }
        Q_EMIT machinesWoken(woken);
    }
    return true;
}

bool Session::walkTickedEntries()
{
    for (int round = 0; round < m_rounds.repeat; ++round) {
        if (round > 0 && !pauseBetweenRounds())
            return false;
        if (!wakeTickedEntries(m_machines, wakePlan()))
            return false;
    }
    return true;
}

bool Session::pauseBetweenRounds()
{
    if (m_rounds.intervalMs > 0) {
        const QDeadlineTimer deadline(m_rounds.intervalMs, Qt::PreciseTimer);
        // Wakes the wait below; a signal or a window event wakes it sooner.
        // Set anew each time: a timer may fire a little early.
        QTimer alarm;
        alarm.setSingleShot(true);
        alarm.setTimerType(Qt::PreciseTimer);
        // An event can end the wait early, so the loop sets the alarm to what is left: with 500 ms
        // and an event after 200, it starts again for 300.
        while (!deadline.hasExpired() && !isInterrupted()) {
            alarm.start(int(deadline.remainingTime()));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return !isInterrupted();
}

// The entry leaves memory on each path; what differs is when the file loses its keys. The key is
// taken first, because after the removal the index no longer names this entry.
void Session::removeEntry(int index)
{
    const QByteArray key = m_machines.entry(index).mac;
    if (m_saving) {
        // The save's lock is this process's own: the keys go once it is done.
        m_removedWhileSaving.append(key);
        m_options.removeMachine(key);
        m_machines.removeEntry(index);
        return;
    }
    try {
        removeSavedEntry(m_settingsPath, key);
    } catch (...) {
        // The user asked for the entry to go; only the file keeps it.
        m_options.removeMachine(key);
        m_machines.removeEntry(index);
        throw;
    }
    m_options.removeMachine(key);
    m_machines.removeEntry(index);
}

void Session::changeEntry(int index, const QByteArray& mac, const QByteArray& name)
{
    const QByteArray old = m_machines.entry(index).mac;
    if (old == mac) {
        m_machines.setEntryParts(index, mac, name);
        return;
    }
    // Options are stored by MAC, so entries with the same one share them. Changing one of two
    // entries from A to B copies A's values to B and leaves A's for the other.
    bool shared = false;
    for (int i = 0; i < m_machines.entryCount() && !shared; ++i)
        shared = i != index && sameName(m_machines.entry(i).mac, old);
    m_options.copyMachine(old, mac, !shared);
    m_machines.setEntryParts(index, mac, name);
    // Another entry keeps the old keys; the save adds the new ones.
    if (shared)
        return;
    if (m_saving) {
        m_renamedWhileSaving.append({old, mac});
        return;
    }
    // Memory already has the new MAC, so an error from here leaves only the file behind.
    renameSavedEntry(m_settingsPath, old, mac);
}

void Session::requestEnd()
{
    m_endRequested = true;
    Q_EMIT endRequested();
}

void Session::interrupt()
{
    // Set before the signal goes out: the slot in waitForWokenMachines() tests isInterrupted() and
    // would otherwise not stop the round.
    m_interrupted = true;
    requestEnd();
}

bool Session::lookupLeftWaiting() const
{
    return m_lookupLeftWaiting || MachineProbe::lookupLeftWaiting();
}

bool Session::isInterrupted() const
{
    return m_interrupted || (m_stopRequest && m_stopRequest());
}

void Session::save(Events events)
{
    // A save's event passes can ask for another (an import, a deletion, the
    // session manager). Its lock is this process's own, so a second save would
    // wait for it in vain and then blame "another process": the save in
    // progress writes once more instead, when it is done.
    if (m_saving) {
        m_saveAgain = true;
        return;
    }
    m_saving = true;
    // Also runs when a write throws. Were m_saving left true, every later save would return at
    // once and write nothing.
    const auto saved = qScopeGuard([this] {
        m_saving = false;
        m_saveAgain = false;
    });
    EventPass pass;
    if (events == Events::Pass)
        pass = [this] { eventPass(); };
    do {
        // Cleared before the write, so a request during it leads to another pass of the loop;
        // several in one write lead to just one.
        m_saveAgain = false;
        makeSettingsFolder(m_settingsPath);
        saveSettings(m_settingsPath, m_last, m_machines, m_options, pass, &m_fileBytes);
    } while (m_saveAgain);
    m_saving = false;
    // Renames go before removals: an entry changed from A to B and then removed may still be in
    // the file under A, so B can only be removed after the rename. A step leaves its queue once it
    // is done, so one that throws is tried again after the next save.
    while (!m_renamedWhileSaving.isEmpty()) {
        const auto [old, mac] = m_renamedWhileSaving.constFirst();
        renameSavedEntry(m_settingsPath, old, mac);
        m_renamedWhileSaving.removeFirst();
    }
    while (!m_removedWhileSaving.isEmpty()) {
        removeSavedEntry(m_settingsPath, m_removedWhileSaving.constFirst());
        m_removedWhileSaving.removeFirst();
    }
}

void Session::eventPass()
{
    if (m_lastEventPass.isValid() && !m_lastEventPass.hasExpired(kEventPassIntervalMs))
        return;
    QCoreApplication::processEvents();
    m_lastEventPass.start();
}

QByteArray Session::machineAddress(QByteArrayView macPart) const
{
    return m_options.value(MachineOption::StatusAddress, macPart);
}

bool Session::hasMachineAddresses() const
{
    return m_options.has(MachineOption::StatusAddress);
}

void Session::noteWokenMac(const QByteArray& macText)
{
    if (!hasMachineAddresses())
        return;
    QList<QByteArray> woken;
    for (int i = 0; i < m_machines.entryCount(); ++i) {
        const MachineEntry& entry = m_machines.entry(i);
        // first() needs a length within the text, hence the minimum for entries shorter than 12.
        // An entry "0123456789aa" matches "0123456789AA", and so does one with more text after the
        // 12 digits; each duplicate is noted.
        if (upperAscii(entry.mac.first(std::min<qsizetype>(12, entry.mac.size()))) != macText)
            continue;
        const bool hasAddress = !machineAddress(entry.mac).isEmpty();
        m_woken.note(entry, hasAddress);
        if (hasAddress)
            woken.append(entry.mac);
    }
    Q_EMIT machinesWoken(woken);
}

void Session::noteCheckedWoken()
{
    if (!hasMachineAddresses())
        return;
    QList<QByteArray> woken;
    for (int i = 0; i < m_machines.entryCount(); ++i) {
        if (!m_machines.isEntryChecked(i))
            continue;
        const MachineEntry& entry = m_machines.entry(i);
        const bool hasAddress = !machineAddress(entry.mac).isEmpty();
        m_woken.note(entry, hasAddress);
        if (hasAddress)
            woken.append(entry.mac);
    }
    Q_EMIT machinesWoken(woken);
}

bool Session::waitForWokenMachines(int seconds)
{
    if (m_woken.machines().isEmpty()) {
        writeConsoleLine(
            tr("nothing to wait for: no machine woken so far has an address in [IpList]"));
        return true;
    }
    WaitRound round([this](QByteArrayView macPart) { return machineAddress(macPart); },
                    [this] { return isInterrupted(); });
    // A signal ends the wait at once.
    connect(this, &Session::endRequested, &round, [&] {
        // A plain request to end, as /EXIT makes, emits the same signal but lets the wait go on.
        // The connection's context is round, so it ends with round and the captured references do
        // not outlive it.
        if (isInterrupted())
            round.stop();
    });
    const QList<WokenMachines::Machine> waiting = round.run(m_woken.machines(), seconds);
    if (isInterrupted())
        return false;
    for (const WokenMachines::Machine& machine : waiting) {
        // In one step: a "%4" in a name stays as it is.
        writeConsoleLine(
            tr("%1 \"%2\" at %3 did not answer within %4 s")
                .arg(escapedControls(QString::fromLocal8Bit(machine.mac)),
                     escapedControls(QString::fromLocal8Bit(machine.name)),
                     escapedControls(QString::fromLocal8Bit(machineAddress(machine.mac))),
                     QString::number(seconds)));
    }
    // Machines that stay silent set a mark instead of returning false, which would stop the
    // remaining arguments.
    if (!waiting.isEmpty())
        m_someDidNotAnswer = true;
    return true;
}
