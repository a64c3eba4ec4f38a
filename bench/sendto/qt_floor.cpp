// qt_floor N [host]: Qt's own floor for a headless batch run. A
// QCoreApplication binds one QUdpSocket and sends the packets plain_sendto
// sends (MAC 000000000000, 000000000001, ...), one writeDatagram each, to UDP
// port 80 of host (127.0.0.1 by default). Only loopback targets are accepted.
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPacketSize = 102;
constexpr quint16 kPort = 80;

int usage()
{
    std::fprintf(stderr, "usage: qt_floor N [host in 127.0.0.0/8]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments.size() > 3)
        return usage();
    bool ok = false;
    const qulonglong count = arguments.at(1).toULongLong(&ok);
    if (!ok)
        return usage();

    const QHostAddress host(arguments.size() == 3 ? arguments.at(2) : QStringLiteral("127.0.0.1"));
    if (host.protocol() != QAbstractSocket::IPv4Protocol || (host.toIPv4Address() >> 24) != 127) {
        std::fprintf(stderr, "qt_floor: only 127.0.0.0/8 addresses are accepted\n");
        return 2;
    }

    QUdpSocket socket;
    // A floor, not a typical program: no look-up of the system's proxy.
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(QHostAddress::AnyIPv4, 0)) {
        std::fprintf(stderr, "qt_floor: bind: %s\n", qPrintable(socket.errorString()));
        return 1;
    }

    QByteArray packet(kPacketSize, char(0xFF));
    qulonglong failed = 0;
    for (qulonglong i = 0; i < count; ++i) {
        char mac[6];
        for (int k = 0; k < 6; ++k)
            mac[k] = char(i >> (8 * (5 - k)));
        for (int row = 1; row <= 16; ++row)
            std::memcpy(packet.data() + 6 * row, mac, 6);
        if (socket.writeDatagram(packet, host, kPort) != kPacketSize)
            ++failed;
    }
    if (failed != 0)
        std::fprintf(stderr, "qt_floor: %llu of %llu datagrams refused\n", failed, count);
    return 0;
}
