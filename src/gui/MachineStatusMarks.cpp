#include "MachineStatusMarks.h"

#include "core/machines/MachineList.h"
#include "core/probe/MachineProbe.h"
#include "core/session/Session.h"

#include <QEvent>
#include <QSet>

MachineStatusMarks::MachineStatusMarks(Session& session, MachineListView* view, QObject* parent)
    : QObject(parent), m_session(session), m_view(view), m_probe(new MachineProbe(this))
{
    m_view->setStatusMarks([this](int row) { return markOf(row); });
    connect(m_probe, &MachineProbe::finished, this, &MachineStatusMarks::takeAnswers);
    connect(&m_session, &Session::machinesWoken, this, &MachineStatusMarks::followWake);
    connect(&m_timer, &QTimer::timeout, this, &MachineStatusMarks::startRound);
    m_timer.start(kIntervalMs);
    // The first round once the list has been painted, not a whole interval
    // later, and not in the way of the window's start.
    m_view->viewport()->installEventFilter(this);
}

MachineStatusMarks::~MachineStatusMarks()
{
    m_view->setStatusMarks({});
}

bool MachineStatusMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &MachineStatusMarks::startRound);
    }
    return false;
}

StatusMark MachineStatusMarks::markOf(int row) const
{
    const QByteArray address = m_session.machineAddress(m_session.machines().entry(row).mac);
    if (address.isEmpty())
        return StatusMark::None;
    const auto answer = m_answers.constFind(address);
    if (answer == m_answers.cend())
        return StatusMark::NotKnown;
    return *answer ? StatusMark::Answering : StatusMark::Silent;
}

void MachineStatusMarks::startRound()
{
    if (m_sinceWake.isValid() && m_sinceWake.hasExpired(kAfterWakeMs)) {
        m_sinceWake.invalidate();
        m_timer.setInterval(kIntervalMs);
    }
    // Nobody sees the marks of a hidden window; a round still running is
    // not doubled.
    if (!m_view->isVisible() || m_probe->isRunning())
        return;
    QList<QByteArray> hosts;
    QSet<QByteArray> seen;
    const MachineList& machines = m_session.machines();
    for (int row = 0; row < machines.entryCount(); ++row) {
        const QByteArray address = m_session.machineAddress(machines.entry(row).mac);
        if (!address.isEmpty() && !seen.contains(address)) {
            seen.insert(address);
            hosts.append(address);
        }
    }
    if (!hosts.isEmpty())
        m_probe->start(hosts);
}

void MachineStatusMarks::takeAnswers(const QList<QByteArray>& hosts, const QList<bool>& answered)
{
    for (qsizetype i = 0; i < hosts.size(); ++i)
        m_answers.insert(hosts[i], answered.value(i));
    m_view->viewport()->update();
}

void MachineStatusMarks::followWake()
{
    m_sinceWake.start();
    m_timer.start(kAfterWakeIntervalMs);
}
