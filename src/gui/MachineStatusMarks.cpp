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
    m_session.machines().setRowDescriptions([this](int row) { return describe(row); });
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
    m_session.machines().setRowDescriptions({});
}

bool MachineStatusMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &MachineStatusMarks::startRound);
    }
    // False lets the paint go on to the viewport.
    return false;
}

StatusMark MachineStatusMarks::markOf(int row) const
{
    const QByteArray address = m_session.machineAddress(m_session.machines().entry(row).mac);
    if (address.isEmpty())
        return StatusMark::None;
    if (isWaking(address))
        return StatusMark::Waking;
    const auto answer = m_answers.constFind(address);
    if (answer == m_answers.cend())
        return StatusMark::NotKnown;
    return answer->answered ? StatusMark::Answering : StatusMark::Silent;
}

bool MachineStatusMarks::isWaking(const QByteArray& address) const
{
    const auto woken = m_waking.constFind(address);
    return woken != m_waking.cend() && woken->msecsTo(QDateTime::currentDateTime()) < kWakingMs;
}

QString MachineStatusMarks::describe(int row) const
{
    const QByteArray address = m_session.machineAddress(m_session.machines().entry(row).mac);
    const auto at = [](const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); };
    switch (markOf(row)) {
    case StatusMark::Waking:
        return tr("waking since %1").arg(at(m_waking.value(address)));
    case StatusMark::Answering:
        return tr("answered at %1").arg(at(m_answers.value(address).since));
    case StatusMark::Silent:
        return tr("no answer since %1").arg(at(m_answers.value(address).since));
    case StatusMark::None:
    case StatusMark::NotKnown:
        break;
    }
    return QString();
}

void MachineStatusMarks::startRound()
{
    if (m_sinceWake.isValid() && m_sinceWake.hasExpired(kAfterWakeMs)) {
        m_sinceWake.invalidate();
        m_timer.setInterval(kIntervalMs);
    }
    // Two minutes without an answer: silent after all.
    bool expired = false;
    for (auto it = m_waking.begin(); it != m_waking.end();) {
        if (isWaking(it.key())) {
            ++it;
        } else {
            it = m_waking.erase(it);
            expired = true;
        }
    }
    if (expired)
        m_view->viewport()->update();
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
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        Answer& answer = m_answers[hosts[i]];
        const bool answeredNow = answered.value(i);
        // A silence is dated from its first round; an answer by its last.
        if (answeredNow || answer.answered || !answer.since.isValid())
            answer.since = now;
        answer.answered = answeredNow;
        if (answeredNow)
            m_waking.remove(hosts[i]);
    }
    m_view->viewport()->update();
}

void MachineStatusMarks::followWake(const QList<QByteArray>& macParts)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QByteArray& mac : macParts) {
        const QByteArray address = m_session.machineAddress(mac);
        if (!address.isEmpty())
            m_waking.insert(address, now);
    }
    m_view->viewport()->update();
    m_sinceWake.start();
    m_timer.start(kAfterWakeIntervalMs);
}
