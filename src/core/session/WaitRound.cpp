#include "WaitRound.h"

#include "core/probe/MachineProbe.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Between the rounds of a wait: a machine that starts takes seconds, and
// asking more often would only add traffic.
constexpr int kWaitPauseMs = 1000;

} // namespace

WaitRound::WaitRound(AddressOf addressOf, Interrupted interrupted)
    : m_addressOf(std::move(addressOf)), m_interrupted(std::move(interrupted))
{}

void WaitRound::stop()
{
    if (m_loop)
        m_loop->quit();
}

QList<WokenMachines::Machine> WaitRound::run(QList<WokenMachines::Machine> waiting, int seconds)
{
    const QDeadlineTimer limit(qint64(seconds) * 1000);
    MachineProbe probe;
    QEventLoop loop;
    m_loop = &loop;
    const auto done = qScopeGuard([this] { m_loop = nullptr; });
    connect(&probe, &MachineProbe::finished, &loop,
            [&](const QList<QByteArray>&, const QList<bool>& answered) {
                QList<WokenMachines::Machine> silent;
                for (qsizetype i = 0; i < waiting.size(); ++i) {
                    if (!answered.value(i))
                        silent.append(waiting[i]);
                }
                waiting = silent;
                loop.quit();
            });
    while (!waiting.isEmpty() && !m_interrupted() && !limit.hasExpired()) {
        QList<QByteArray> hosts;
        hosts.reserve(waiting.size());
        for (const WokenMachines::Machine& machine : waiting)
            hosts.append(m_addressOf(machine.mac));
        // The round ends by the limit, lookups and all.
        probe.start(hosts, MachineProbe::kRoundTimeoutMs, limit);
        loop.exec();
        if (waiting.isEmpty() || m_interrupted() || limit.hasExpired())
            break;
        QTimer::singleShot(int(std::min<qint64>(kWaitPauseMs, limit.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    return waiting;
}
