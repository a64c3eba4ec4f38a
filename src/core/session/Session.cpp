#include "Session.h"

#include "CommandLine.h"
#include "Console.h"
#include "core/settings/SettingsLocation.h"
#include "core/wake/MacText.h"
#include "core/wake/UdpSender.h"
#include "core/wake/Wake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTimer>

#include <exception>

namespace {

constexpr qint64 kEventPassIntervalMs = 4;

} // namespace

Session::Session(QObject* parent) : QObject(parent), m_sender(new UdpSender(this))
{
    m_sender->setStopRequest([this] { return isInterrupted(); });
}

Session::~Session() = default;

void Session::start(const std::filesystem::path& executable, const QList<QByteArray>& arguments)
{
    m_executable = executable;
    m_settingsPath = settingsPathFor(executable);
    m_last = loadSettings(m_settingsPath, m_machines, m_options, m_rounds, [this] { eventPass(); });
    QCoreApplication::processEvents();
    // Like /EXIT, it holds wherever it stands.
    m_verbose = hasSwitch(arguments, "/VERBOSE");
    m_startCutShort = !runArguments(arguments);
}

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
    // A copy: the sends dispatch events, and the caller's list must not shift
    // under the loop.
    const QList<QByteArray> list = arguments;
    for (const QByteArray& argument : list) {
        if (isInterrupted())
            return false;
        const QByteArray upper = upperAscii(argument);
        if (upper == "/EXIT") {
            requestEnd();
        } else if (upper == "/WAKEUP") {
            if (!wakeCheckedEntries())
                return false;
        } else if (checkMacText(upper) == MacTextCheck::Valid) {
            if (!sendMacArgument(upper))
                return false;
        }
    }
    return true;
}

void Session::setPosition(int left, int top)
{
    m_last.left = left;
    m_last.top = top;
}

bool Session::sendMacArgument(const QByteArray& macText)
{
    for (int round = 0; round < m_rounds.repeat; ++round) {
        if (round > 0 && !pauseBetweenRounds())
            return false;
        ::sendMagicPacket(wakeWalk(), m_machines, macText);
    }
    return true;
}

bool Session::wakeCheckedEntries()
{
    try {
        return walkCheckedEntries();
    } catch (const SendStopped&) {
        m_lookupLeftWaiting = true;
        return false;
    }
}

WakeWalk Session::wakeWalk()
{
    WakeWalk walk{*m_sender, m_options, [this] { return m_last.hostText; },
                  [this] { return isInterrupted(); }};
    if (m_verbose) {
        walk.sent = [](const QByteArray& mac, const Datagram& datagram) {
            writeOutputLine(mac + " -> " + QHostAddress(datagram.address).toString().toLatin1() +
                            ':' + QByteArray::number(datagram.port));
        };
    }
    return walk;
}

bool Session::walkCheckedEntries()
{
    for (int round = 0; round < m_rounds.repeat; ++round) {
        if (round > 0 && !pauseBetweenRounds())
            return false;
        if (!::wakeCheckedEntries(m_machines, wakeWalk()))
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
        while (!deadline.hasExpired() && !isInterrupted()) {
            alarm.start(int(deadline.remainingTime()));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return !isInterrupted();
}

void Session::removeEntry(int index)
{
    const QByteArray key = m_machines.entry(index).mac;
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

void Session::requestEnd()
{
    m_endRequested = true;
    Q_EMIT endRequested();
}

void Session::interrupt()
{
    m_interrupted = true;
    requestEnd();
}

bool Session::isInterrupted() const
{
    return m_interrupted || (m_stopRequest && m_stopRequest());
}

void Session::save(Events events)
{
    EventPass pass;
    if (events == Events::Pass)
        pass = [this] { eventPass(); };
    makeSettingsFolder(m_settingsPath);
    saveSettings(m_settingsPath, m_last, m_machines, m_options, pass);
}

void Session::eventPass()
{
    if (m_lastEventPass.isValid() && !m_lastEventPass.hasExpired(kEventPassIntervalMs))
        return;
    QCoreApplication::processEvents();
    m_lastEventPass.start();
}
