#include "HostLookup.h"

#include "SendStopped.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>

std::optional<std::uint32_t> lookUpIPv4(const QByteArray& name, const std::function<bool()>& stop)
{
    const QString host = QString::fromLocal8Bit(name);
    QHostInfo info;
    if (QCoreApplication::instance() == nullptr) {
        info = QHostInfo::fromName(host);
    } else {
        bool answered = false;
        QObject context;
        const int lookup = QHostInfo::lookupHost(host, &context, [&](const QHostInfo& answer) {
            info = answer;
            answered = true;
        });
        // Not a nested exec(): a quit() elsewhere must not cut the wait short.
        // An end asked for by a signal must: a silent name server holds the
        // answer for many seconds.
        while (!answered) {
            if (stop && stop()) {
                QHostInfo::abortHostLookup(lookup);
                throw SendStopped();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The answer and the end can come in one dispatch: the end still wins.
        if (stop && stop())
            throw SendStopped();
    }
    if (info.error() != QHostInfo::NoError)
        return std::nullopt;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toIPv4Address();
    }
    return std::nullopt;
}
