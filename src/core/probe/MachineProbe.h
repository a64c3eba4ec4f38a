#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <vector>

class QThread;

// Whether machines are up, asked gently and without privileges: an ICMP echo
// request where the system allows one (IcmpEcho.h), else a TCP connection
// attempt to a few common ports (TcpKnock.h). Nothing that could wake a
// sleeping machine is sent. A round runs in a thread of its own; its answers
// come back as a signal in the thread that started it.
class MachineProbe : public QObject
{
    Q_OBJECT
public:
    // Long enough for a machine on the local network, short enough for a
    // status that follows the machine.
    static constexpr int kRoundTimeoutMs = 1500;

    struct Answers
    {
        std::vector<bool> answered; // per host, in order
        int echoed = 0;             // hosts asked by an echo request
        int knocked = 0;            // hosts asked by TCP instead
    };

    explicit MachineProbe(QObject* parent = nullptr);
    // Waits for a round in flight, which ends within its time.
    ~MachineProbe() override;

    // Starts a round over the hosts (IPv4 addresses as inet_addr reads them,
    // or host names); false while the last one still runs.
    bool start(const QList<QByteArray>& hosts, int timeoutMs = kRoundTimeoutMs);
    bool isRunning() const { return m_thread != nullptr; }
    // Rounds started and hosts asked so far: a view that asks for nothing
    // costs nothing, and tests count on it.
    int roundCount() const { return m_rounds; }
    qint64 hostCount() const { return m_hosts; }

    // One round in the calling thread, blocking until it is done. A host that
    // cannot be looked up did not answer.
    static Answers probe(const QList<QByteArray>& hosts, int timeoutMs = kRoundTimeoutMs);

Q_SIGNALS:
    void finished(const QList<QByteArray>& hosts, const QList<bool>& answered);

private:
    QThread* m_thread = nullptr;
    int m_rounds = 0;
    qint64 m_hosts = 0;
};
