#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QHostInfo;

// Whether machines are up, asked gently and without privileges: an ICMP echo
// request where the system allows one (IcmpEcho.h), else a TCP connection
// attempt to a few common ports (TcpKnock.h). Nothing that could wake a
// sleeping machine is sent. A round looks its host names up first, a few at
// a time, then asks every address in a thread of its own, a bounded number
// at a time; its answers come back as a signal in the thread that started
// it. Nothing ever waits for a round: cancel() and the destructor leave it
// at once.
class MachineProbe : public QObject
{
    Q_OBJECT
public:
    // Long enough for a machine on the local network, short enough for a
    // status that follows the machine.
    static constexpr int kRoundTimeoutMs = 1500;
    // Lookups of a round under way at once.
    static constexpr int kLookupsAtOnce = 8;

    struct Answers
    {
        std::vector<bool> answered; // per host, in order
        int echoed = 0;             // hosts asked by an echo request
        int knocked = 0;            // hosts asked by TCP instead
    };

    explicit MachineProbe(QObject* parent = nullptr);
    ~MachineProbe() override;

    // Starts a round over the hosts (IPv4 addresses as inet_addr reads them,
    // or host names); false while the last one still runs. The lookups have
    // timeoutMs between them, each address timeoutMs to answer; the whole
    // round ends by `limit`. A host that was not looked up in time did not
    // answer. The signal always comes later, from the event loop.
    bool start(const QList<QByteArray>& hosts, int timeoutMs = kRoundTimeoutMs,
               QDeadlineTimer limit = QDeadlineTimer(QDeadlineTimer::Forever));
    // Ends the round in flight at once, without its signal.
    void cancel();
    bool isRunning() const { return m_round != nullptr; }
    // Rounds started and hosts asked so far: a view that asks for nothing
    // costs nothing, and tests count on it.
    int roundCount() const { return m_rounds; }
    qint64 hostCount() const { return m_hosts; }
    // The answers of the last round that ended, with how they were asked.
    const Answers& lastAnswers() const { return m_last; }

    // One round, waited for in an event loop of its own.
    static Answers probe(const QList<QByteArray>& hosts, int timeoutMs = kRoundTimeoutMs);
    // True once a round was cut while a lookup was under way: the system's
    // resolver cannot be called off, and Qt waits for it when the
    // application object goes.
    static bool lookupLeftWaiting();

Q_SIGNALS:
    void finished(const QList<QByteArray>& hosts, const QList<bool>& answered);

private:
    struct Round;
    struct Link;

    void lookUpNext();
    void takeLookup(int lookup, const QHostInfo& info);
    void endLookups();
    void askAddresses();
    void takeAnswers(const std::shared_ptr<Link>& link, const Answers& answers);
    void abortLookups();

    std::unique_ptr<Round> m_round;
    std::shared_ptr<Link> m_link; // to the round's thread, while it asks
    QTimer m_lookupTime;
    Answers m_last;
    int m_rounds = 0;
    qint64 m_hosts = 0;
};
