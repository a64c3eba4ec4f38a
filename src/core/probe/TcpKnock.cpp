/*
 * Opens a socket for each pair of address and port without waiting between them, then runs a local
 * event loop until every address has answered or the time is up. Socket signals reach the shared
 * count through markAnswered, and result i belongs to addresses[i].
 */
#include "TcpKnock.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

std::vector<bool> tcpKnock(const std::vector<std::uint32_t>& addresses, int timeoutMs)
{
    std::vector<bool> answered(addresses.size(), false);
    size_t pending = addresses.size();
    QEventLoop loop;
    const auto markAnswered = [&](size_t i) {
        // Several ports may answer for one address. Only the first may lower the count, or the
        // loop would quit while other addresses are still pending.
        if (answered[i])
            return;
        answered[i] = true;
        if (--pending == 0)
            loop.quit();
    };
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (size_t i = 0; i < addresses.size(); ++i) {
        for (const quint16 port : kKnockPorts) {
            auto socket = std::make_unique<QTcpSocket>();
            QObject::connect(socket.get(), &QTcpSocket::connected, &loop,
                             [&markAnswered, i] { markAnswered(i); });
            QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop,
                             [&markAnswered, i](QAbstractSocket::SocketError error) {
                                 if (error == QAbstractSocket::ConnectionRefusedError)
                                     markAnswered(i);
                             });
            socket->connectToHost(QHostAddress(quint32(addresses[i])), port);
            sockets.push_back(std::move(socket));
        }
    }
    // A quit before exec() is lost, so the loop runs only while an address is pending. An empty
    // list returns at once.
    if (pending > 0) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The sockets go before the loop their connections name.
    sockets.clear();
    return answered;
}
