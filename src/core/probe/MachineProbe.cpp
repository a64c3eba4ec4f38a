#include "MachineProbe.h"

#include "IcmpEcho.h"
#include "TcpKnock.h"
#include "core/wake/InetAddr.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace {

std::optional<std::uint32_t> addressOf(const QByteArray& host)
{
    if (const std::optional<std::uint32_t> address = parseInetAddr(host))
        return address;
    const QHostInfo info = QHostInfo::fromName(QString::fromLocal8Bit(host));
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toIPv4Address();
    }
    return std::nullopt;
}

// A round here runs to its end.
const std::atomic<bool> kNeverCancelled = false;

} // namespace

MachineProbe::MachineProbe(QObject* parent) : QObject(parent) {}

MachineProbe::~MachineProbe()
{
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

bool MachineProbe::start(const QList<QByteArray>& hosts, int timeoutMs)
{
    if (m_thread)
        return false;
    ++m_rounds;
    m_hosts += hosts.size();
    auto answers = std::make_shared<Answers>();
    m_thread = QThread::create([hosts, timeoutMs, answers] { *answers = probe(hosts, timeoutMs); });
    connect(m_thread, &QThread::finished, this, [this, hosts, answers] {
        m_thread->deleteLater();
        m_thread = nullptr;
        QList<bool> answered(answers->answered.begin(), answers->answered.end());
        Q_EMIT finished(hosts, answered);
    });
    m_thread->start();
    return true;
}

MachineProbe::Answers MachineProbe::probe(const QList<QByteArray>& hosts, int timeoutMs)
{
    Answers answers;
    answers.answered.assign(size_t(hosts.size()), false);
    std::vector<size_t> found;
    std::vector<std::uint32_t> addresses;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        if (const std::optional<std::uint32_t> address = addressOf(hosts[i])) {
            found.push_back(size_t(i));
            addresses.push_back(*address);
        }
    }
    const auto end = std::chrono::steady_clock::time_point::max();
    const std::vector<EchoAnswer> echoes = icmpEcho(addresses, timeoutMs, end, kNeverCancelled);
    std::vector<size_t> unechoed;
    std::vector<std::uint32_t> knock;
    for (size_t i = 0; i < echoes.size(); ++i) {
        if (echoes[i] == EchoAnswer::Unavailable) {
            unechoed.push_back(found[i]);
            knock.push_back(addresses[i]);
        } else {
            answers.answered[found[i]] = echoes[i] == EchoAnswer::Answered;
            ++answers.echoed;
        }
    }
    const std::vector<bool> knocked = tcpKnock(knock, timeoutMs, end, kNeverCancelled);
    for (size_t i = 0; i < knocked.size(); ++i)
        answers.answered[unechoed[i]] = knocked[i];
    answers.knocked = int(knock.size());
    return answers;
}
