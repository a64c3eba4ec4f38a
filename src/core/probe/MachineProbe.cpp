/*
 * Runs one round at a time through a chain of steps: start() sorts the hosts into addresses and
 * names, takeLookup() fills in the names' addresses, endLookups() closes that phase,
 * askAddresses() hands what is known to a detached thread, and takeAnswers() puts the results back
 * in host order and emits finished(). The round's state stays with the probe; the thread works on
 * copies and shares just the Link. Its report comes back as a queued call. cancel() may cut in
 * between any two steps, so callbacks first check that their round is still the current one.
 */
#include "MachineProbe.h"

#include "IcmpEcho.h"
#include "TcpKnock.h"
#include "core/net/InetAddr.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Set by abortLookups() and never cleared, so it speaks for the whole process and not for one
// probe.
std::atomic<bool> g_lookupLeftWaiting = false;

// Echo requests first; a knock for the addresses the system lets no request go to.
MachineProbe::Answers askAll(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                             Clock::time_point end, const std::atomic<bool>& cancel)
{
    MachineProbe::Answers answers;
    answers.answered.assign(addresses.size(), false);
    const std::vector<EchoAnswer> echoes = icmpEcho(addresses, timeoutMs, end, cancel);
    // Maps positions in the knock list back to the addresses. If only the second of three
    // addresses is Unavailable, unechoed is {1} and knocked[0] lands in answered[1].
    std::vector<size_t> unechoed;
    std::vector<std::uint32_t> knock;
    for (size_t i = 0; i < echoes.size(); ++i) {
        if (echoes[i] == EchoAnswer::Unavailable) {
            unechoed.push_back(i);
            knock.push_back(addresses[i]);
        } else {
            answers.answered[i] = echoes[i] == EchoAnswer::Answered;
            ++answers.echoed;
        }
    }
    const std::vector<bool> knocked = tcpKnock(knock, timeoutMs, end, cancel);
    for (size_t i = 0; i < knocked.size(); ++i)
        answers.answered[unechoed[i]] = knocked[i];
    // Counts what was handed to the knock, including addresses that `end` or the cancel mark kept
    // from being tried.
    answers.knocked = int(knock.size());
    return answers;
}

} // namespace

struct MachineProbe::Round
{
    QList<QByteArray> hosts;
    std::vector<std::optional<std::uint32_t>> addresses; // per host, once known
    // Each name once, in the order the hosts give them, with the hosts it stands for.
    QList<QString> names;
    QHash<QString, QList<qsizetype>> hostsOfName;
    qsizetype nextName = 0;
    QHash<int, QString> lookups; // under way, by Qt's lookup id
    int timeoutMs = kRoundTimeoutMs;
    // A default-constructed timer has already expired, so start() has to set it before
    // askAddresses() reads it.
    QDeadlineTimer limit;
};

// What the round's thread shares with the probe: the mark that tells it to
// stop, and the lock under which it reports, so that a probe that has set
// the mark is never reported to.
struct MachineProbe::Link
{
    std::atomic<bool> cancel = false;
    std::mutex mutex;
};

MachineProbe::MachineProbe(QObject* parent) : QObject(parent)
{
    m_lookupTime.setSingleShot(true);
    connect(&m_lookupTime, &QTimer::timeout, this, &MachineProbe::endLookups);
}

// Once cancel() has set the mark under the lock, the thread can no longer make a call on this
// object.
MachineProbe::~MachineProbe()
{
    cancel();
}

bool MachineProbe::start(const QList<QByteArray>& hosts, int timeoutMs, QDeadlineTimer limit)
{
    if (m_round)
        return false;
    ++m_rounds;
    m_hosts += hosts.size();
    m_round = std::make_unique<Round>();
    Round& round = *m_round;
    round.hosts = hosts;
    round.timeoutMs = timeoutMs;
    round.limit = limit;
    round.addresses.resize(size_t(hosts.size()));
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        if (const std::optional<std::uint32_t> address = parseInetAddr(hosts[i])) {
            round.addresses[size_t(i)] = address;
            continue;
        }
        const QString name = QString::fromLocal8Bit(hosts[i]);
        // An empty list means the name is new: only then does it join names, which keeps a
        // repeated host from being looked up twice.
        QList<qsizetype>& named = round.hostsOfName[name];
        if (named.isEmpty())
            round.names.append(name);
        named.append(i);
    }
    if (round.names.isEmpty()) {
        askAddresses();
        return true;
    }
    // remainingTime() is -1 for a limit that never expires, and then timeoutMs counts alone. With
    // timeoutMs 1500 and 400 ms left, the lookups get 400.
    const qint64 left = limit.remainingTime();
    m_lookupTime.start(int(left < 0 ? timeoutMs : std::min<qint64>(timeoutMs, left)));
    lookUpNext();
    return true;
}

void MachineProbe::lookUpNext()
{
    Round& round = *m_round;
    while (round.lookups.size() < kLookupsAtOnce && round.nextName < round.names.size()) {
        const QString& name = round.names[round.nextName++];
        // takeLookup() accepts only ids found in lookups, so the insert below must come before the
        // result; Qt delivers that later, through the event loop.
        const int lookup = QHostInfo::lookupHost(
            name, this, [this](const QHostInfo& info) { takeLookup(info.lookupId(), info); });
        round.lookups.insert(lookup, name);
    }
}

void MachineProbe::takeLookup(int lookup, const QHostInfo& info)
{
    // An answer of a round that has gone, or that was cut, is no one's.
    if (!m_round || !m_round->lookups.contains(lookup))
        return;
    Round& round = *m_round;
    const QString name = round.lookups.take(lookup);
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& address : info.addresses()) {
            // Echo and knock both take IPv4 addresses only. The first one found is used for all
            // hosts of the name; a name without one stays unknown and counts as not answered.
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            for (const qsizetype host : round.hostsOfName.value(name))
                round.addresses[size_t(host)] = address.toIPv4Address();
            break;
        }
    }
    // Refill before testing for empty: the other way round, the phase could end with names still
    // waiting for their turn.
    lookUpNext();
    if (round.lookups.isEmpty())
        endLookups();
}

void MachineProbe::abortLookups()
{
    if (!m_round || m_round->lookups.isEmpty())
        return;
    for (auto lookup = m_round->lookups.cbegin(); lookup != m_round->lookups.cend(); ++lookup)
        QHostInfo::abortHostLookup(lookup.key());
    // With the ids gone, takeLookup() drops any result that is still delivered.
    m_round->lookups.clear();
    g_lookupLeftWaiting = true;
}

// Reached when the last lookup is done or when the timer fires, whichever is first; stopping the
// timer keeps the phase from ending twice.
void MachineProbe::endLookups()
{
    if (!m_round)
        return;
    m_lookupTime.stop();
    // Names not yet asked stay unknown, as those whose answer did not come.
    abortLookups();
    m_round->nextName = m_round->names.size();
    askAddresses();
}

void MachineProbe::askAddresses()
{
    Round& round = *m_round;
    // Packed without gaps, in host order; takeAnswers() relies on that order to undo the packing.
    std::vector<std::uint32_t> addresses;
    for (const std::optional<std::uint32_t>& address : round.addresses) {
        if (address)
            addresses.push_back(*address);
    }
    // Made before any report, since takeAnswers() accepts only the current link, even for a round
    // that asks nobody.
    const auto link = std::make_shared<Link>();
    m_link = link;
    const qint64 left = round.limit.remainingTime();
    // Queued even when called from this thread, so finished() cannot fire inside start(). probe()
    // needs this: a quit() before its exec() would be lost.
    const auto report = [this, link](const Answers& answers) {
        QMetaObject::invokeMethod(
            this, [this, link, answers] { takeAnswers(link, answers); }, Qt::QueuedConnection);
    };
    if (addresses.empty() || left == 0) {
        report(Answers());
        return;
    }
    const Clock::time_point end =
        left < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(left);
    const int timeoutMs = round.timeoutMs;
    try {
        // Detached: nothing waits for it. It holds what it uses, and once the
        // mark is set it reports to no one and ends within a wait's slice.
        std::thread([addresses = std::move(addresses), timeoutMs, end, link, report] {
            const Answers answers = askAll(addresses, timeoutMs, end, link->cancel);
            // The test and the report share one lock, so cancel() cannot set the mark, nor the
            // probe be destroyed, between them.
            const std::lock_guard<std::mutex> lock(link->mutex);
            if (!link->cancel)
                report(answers);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: nobody was asked.
        report(Answers());
    }
}

void MachineProbe::takeAnswers(const std::shared_ptr<Link>& link, const Answers& answers)
{
    // A report queued before cancel() may arrive during a later round. It still holds its old
    // Link, so the new one cannot have the same address and the comparison tells them apart.
    if (!m_round || link != m_link)
        return;
    // Taken out before the signal, so that a slot connected to finished() can start the next
    // round.
    const std::unique_ptr<Round> round = std::move(m_round);
    m_link.reset();
    Answers last;
    last.answered.assign(size_t(round->hosts.size()), false);
    last.echoed = answers.echoed;
    last.knocked = answers.knocked;
    size_t asked = 0;
    // Walks hosts and packed answers together. With addresses {A, none, C} and answers {true,
    // false}, host 0 gets true, host 1 stays false and host 2 takes the second answer. An empty
    // report leaves all of them false.
    for (size_t i = 0; i < round->addresses.size(); ++i) {
        if (round->addresses[i] && asked < answers.answered.size())
            last.answered[i] = answers.answered[asked];
        if (round->addresses[i])
            ++asked;
    }
    // Stored before the signal, so its receivers can already read lastAnswers().
    m_last = std::move(last);
    Q_EMIT finished(round->hosts, QList<bool>(m_last.answered.begin(), m_last.answered.end()));
}

void MachineProbe::cancel()
{
    if (!m_round)
        return;
    m_lookupTime.stop();
    abortLookups();
    if (m_link) {
        // Waits at most for a report being posted, not for the thread's network work.
        const std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->cancel = true;
    }
    m_link.reset();
    m_round.reset();
}

MachineProbe::Answers MachineProbe::probe(const QList<QByteArray>& hosts, int timeoutMs)
{
    MachineProbe probe;
    QEventLoop loop;
    connect(&probe, &MachineProbe::finished, &loop, &QEventLoop::quit);
    if (probe.start(hosts, timeoutMs))
        loop.exec();
    return probe.lastAnswers();
}

bool MachineProbe::lookupLeftWaiting()
{
    return g_lookupLeftWaiting;
}
