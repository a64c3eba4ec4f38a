#include "DatagramBatch.h"

#include <QHostAddress>
#include <QUdpSocket>

// Qt's own send, one datagram a call: Windows has no call that sends several.
QString sendDatagrams(QUdpSocket& socket, const QList<Datagram>& datagrams, qsizetype& done,
                      const std::function<void(qsizetype)>& sent)
{
    for (; done < datagrams.size(); ++done) {
        const Datagram& datagram = datagrams.at(done);
        if (socket.writeDatagram(datagram.bytes, QHostAddress(datagram.address), datagram.port) !=
            datagram.bytes.size())
            return socket.errorString();
        if (sent)
            sent(done);
    }
    return QString();
}
