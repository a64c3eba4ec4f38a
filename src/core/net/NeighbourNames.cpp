#include "NeighbourNames.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<bool> g_leftWaiting = false;

// Only what a list name and a settings line can take without surprise.
bool isPlainHostName(const QString& name)
{
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QList<QByteArray> NeighbourNames::lookUp(const QList<QByteArray>& addresses, int waitMs)
{
    QList<QByteArray> names = addresses;
    QList<int> pending;
    QEventLoop loop;
    QObject context;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString address = QString::fromLatin1(addresses.at(i));
        const int id =
            QHostInfo::lookupHost(address, &context, [&, i, address](const QHostInfo& info) {
                pending.removeOne(info.lookupId());
                // An address without a name comes back as itself.
                if (info.error() == QHostInfo::NoError && info.hostName() != address &&
                    isPlainHostName(info.hostName()))
                    names[i] = info.hostName().toLatin1();
                if (pending.isEmpty())
                    loop.quit();
            });
        pending.append(id);
    }
    if (!pending.isEmpty()) {
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (const int id : std::as_const(pending))
        QHostInfo::abortHostLookup(id);
    if (!pending.isEmpty())
        g_leftWaiting = true;
    return names;
}

bool NeighbourNames::lookupLeftWaiting()
{
    return g_leftWaiting;
}
