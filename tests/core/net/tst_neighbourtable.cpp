// The reader of the kernel's rtnetlink neighbour dump, on datagrams made
// here: what it takes from a dump, and how it ends on one it cannot take.
// tst_neighbours reads the kernel's own table.
#include "core/net/NeighbourTable.h"

#include <QTest>

#include <climits>
#include <cstring>
#include <stdexcept>

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// Copies the object's memory as it stands, so T must be a plain struct such as the kernel's
// headers.
template <typename T> QByteArray bytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Netlink messages start on 4-byte boundaries. Attributes use the same alignment, so this serves
// both.
QByteArray padded(QByteArray data)
{
    data.resize(qsizetype(NLMSG_ALIGN(data.size())), '\0');
    return data;
}

// nlmsg_len counts the header and the body but not the padding after it: a body of 4 bytes gives
// 16 + 4 = 20.
QByteArray message(std::uint16_t type, const QByteArray& body)
{
    nlmsghdr header{};
    header.nlmsg_len = std::uint32_t(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    return bytesOf(header) + padded(body);
}

// A 6-byte MAC gives rta_len 4 + 6 = 10, while the attribute takes up 12 bytes. The reader has to
// step by the aligned size.
QByteArray attribute(std::uint16_t type, const QByteArray& value)
{
    rtattr header{};
    header.rta_len = std::uint16_t(RTA_LENGTH(value.size()));
    header.rta_type = type;
    return padded(bytesOf(header) + value);
}

QByteArray entry(std::uint8_t family, const QByteArray& ip, const QByteArray& mac)
{
    ndmsg body{};
    body.ndm_family = family;
    body.ndm_state = NUD_REACHABLE;
    return message(RTM_NEWNEIGH,
                   padded(bytesOf(body)) + attribute(NDA_DST, ip) + attribute(NDA_LLADDR, mac));
}

// The kernel sends errno values negated, so a genuine error is passed in as -EPERM.
QByteArray errorMessage(int error)
{
    nlmsgerr body{};
    body.error = error;
    return message(NLMSG_ERROR, bytesOf(body));
}

const QByteArray kDone = message(NLMSG_DONE, QByteArray(4, '\0'));

// "MAC ip" of each neighbour; the error's text when the read throws.
QList<QByteArray> read(const QByteArray& datagram, bool* done = nullptr)
{
    std::vector<Neighbour> neighbours;
    QList<QByteArray> out;
    try {
        const bool end = NeighbourTable::readDumpMessages(datagram.constData(),
                                                          size_t(datagram.size()), neighbours);
        // Left untouched when the read throws, as control has gone to the handler by then.
        if (done)
            *done = end;
    } catch (const std::runtime_error& e) {
        // Neighbours read before the error are dropped: the caller gets the error's text alone.
        return {QByteArray(e.what())};
    }
    for (const Neighbour& n : neighbours)
        out << n.mac + ' ' + n.ip;
    return out;
}

// Takes the positive errno value, unlike errorMessage.
QByteArray errorText(int error)
{
    return "Unable to read the neighbour table: " + QByteArray(std::strerror(error));
}

} // namespace

class TestNeighbourTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesUntilTheEnd()
    {
        const QByteArray ip = QByteArray::fromHex("0afa0002");
        // Only the first entry is to come out. The IPv6 entry, the no-op and the broadcast MAC are
        // passed over, and the entry after kDone shows that reading stops there.
        const QByteArray datagram =
            entry(AF_INET, ip, QByteArray::fromHex("02a0b1c2d3e4")) +
            entry(AF_INET6, QByteArray(16, '\x01'), QByteArray::fromHex("02a0b1c2d3e5")) +
            message(NLMSG_NOOP, {}) + entry(AF_INET, ip, QByteArray::fromHex("ffffffffffff")) +
            kDone + entry(AF_INET, ip, QByteArray::fromHex("02a0b1c2d3e6"));
        bool done = false;
        QCOMPARE(read(datagram, &done), QList<QByteArray>{"02A0B1C2D3E4 10.250.0.2"});
        QVERIFY(done);
        // Without its end, the dump goes on in the next datagram.
        QCOMPARE(read(datagram.first(datagram.indexOf(kDone)), &done).size(), 1);
        QVERIFY(!done);
    }

    void endsWithTheError_data()
    {
        // Only negated errno values count as the kernel's; the other rows must end as EPROTO.
        // INT_MIN is the negative value that cannot be negated in an int.
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("the kernel's error") << errorMessage(-EPERM) << errorText(EPERM);
        // No error the kernel sends: a forged or broken message.
        QTest::newRow("an error of INT_MIN") << errorMessage(INT_MIN) << errorText(EPROTO);
        QTest::newRow("an error of 0") << errorMessage(0) << errorText(EPROTO);
        QTest::newRow("an error of 5") << errorMessage(5) << errorText(EPROTO);
        // kDone is 20 bytes long; its first field, nlmsg_len, is overwritten with 24, four bytes
        // past the end. data() detaches the copy, so the shared kDone keeps its own length.
        QByteArray cut = kDone;
        const auto length = std::uint32_t(cut.size() + 4);
        std::memcpy(cut.data(), &length, sizeof length);
        QTest::newRow("a message longer than the datagram") << cut << errorText(EPROTO);
    }

    void endsWithTheError()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, error);
        // A read that did not throw would give neighbours or an empty list, so this also proves
        // the exception.
        QCOMPARE(read(datagram), QList<QByteArray>{error});
    }
};

QTEST_GUILESS_MAIN(TestNeighbourTable)
#include "tst_neighbourtable.moc"
