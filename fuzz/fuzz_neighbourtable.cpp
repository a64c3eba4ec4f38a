// NeighbourTable::readDumpMessages, the reader of the kernel's rtnetlink
// neighbour dump, on datagrams of two kinds (the input's first byte picks):
//
// - The input's bytes as one datagram, as a hostile sender could make it: the
//   reader must stay inside it (the datagram lies at the very end of its
//   allocation, where AddressSanitizer sees the first byte past it), fail only
//   with its own error, and every neighbour it gives must be one that
//   neighbourOf gives (a MAC of 12 upper-case digits that names one machine, a
//   dotted address that is its number), made of bytes the datagram holds.
// - A dump as the kernel makes it, built from the input: entries of every
//   family and state, attributes in any order with others among them, error
//   and end messages, a message cut short, over several datagrams, each
//   aligned or not. The reader must give exactly the entries whose address is
//   known, in the dump's order, each as neighbourOf makes it, and stop at the
//   end; an error message or a cut message must end the read with the error.
#include "core/net/NeighbourTable.h"

#include <QByteArray>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

const std::string kErrorStart = "Unable to read the neighbour table: ";

QByteArray describe(const std::vector<Neighbour>& neighbours)
{
    QByteArray text;
    for (const Neighbour& n : neighbours) {
        text += "\n    " + n.mac + ' ' + n.ip + " (" + QByteArray::number(n.address) + ')';
    }
    return text.isEmpty() ? QByteArray("\n    (none)") : text;
}

[[noreturn]] void fail(const char* what, const QByteArray& datagram, const QByteArray& got = {},
                       const QByteArray& expected = {})
{
    const qsizetype shown = std::min<qsizetype>(datagram.size(), 512);
    std::fprintf(stderr,
                 "fuzz_neighbourtable: %s\n  datagram (%lld bytes): %s%s\n  read:%s\n"
                 "  expected:%s\n",
                 what, static_cast<long long>(datagram.size()),
                 datagram.first(shown).toHex(' ').constData(),
                 shown < datagram.size() ? " ..." : "", got.constData(), expected.constData());
    std::abort();
}

bool same(const Neighbour& a, const Neighbour& b)
{
    return a.mac == b.mac && a.ip == b.ip && a.address == b.address;
}

// The number a dotted address stands for, read without Qt's or the C
// library's leniency: four decimal parts of 0 to 255, no leading zeros.
std::optional<std::uint32_t> dottedAddress(const QByteArray& ip)
{
    const QList<QByteArray> parts = ip.split('.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const int value = part.toInt();
        if (value > 255) {
            return std::nullopt;
        }
        address = (address << 8) | std::uint32_t(value);
    }
    return address;
}

// What holds for every neighbour a read gives, whatever the datagram.
void checkNeighbour(const Neighbour& n, const QByteArray& datagram)
{
    const bool hex = n.mac.size() == 12 && std::all_of(n.mac.begin(), n.mac.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
        fail("a MAC the list cannot hold", datagram, describe({n}));
    }
    const QByteArray mac = QByteArray::fromHex(n.mac);
    if ((mac[0] & 0x01) != 0 || mac.count('\0') == 6) {
        fail("a group or all-zero MAC, no one machine", datagram, describe({n}));
    }
    if (dottedAddress(n.ip) != n.address) {
        fail("a dotted address that is not its number", datagram, describe({n}));
    }
    const std::array<unsigned char, 4> ip{
        static_cast<unsigned char>(n.address >> 24), static_cast<unsigned char>(n.address >> 16),
        static_cast<unsigned char>(n.address >> 8), static_cast<unsigned char>(n.address)};
    const std::optional<Neighbour> again = NeighbourTable::neighbourOf(
        reinterpret_cast<const unsigned char*>(mac.constData()), 6, ip.data());
    if (!again || !same(*again, n)) {
        fail("a neighbour that neighbourOf does not give", datagram, describe({n}),
             again ? describe({*again}) : QByteArray("\n    (none)"));
    }
    if (!datagram.contains(mac) ||
        !datagram.contains(QByteArrayView(reinterpret_cast<const char*>(ip.data()), 4))) {
        fail("a neighbour made of bytes the datagram does not hold", datagram, describe({n}));
    }
}

struct Read
{
    std::vector<Neighbour> neighbours;
    bool done = false;
    std::optional<std::string> error;
};

// The datagram at the very end of an allocation of its own, one byte off
// alignment when asked: the kernel's datagram lies in a byte array.
Read readDatagram(const QByteArray& datagram, bool unaligned, std::vector<Neighbour> neighbours)
{
    const size_t offset = unaligned ? 1 : 0;
    const size_t size = size_t(datagram.size());
    const auto storage = std::make_unique<char[]>(size + offset);
    std::memcpy(storage.get() + offset, datagram.constData(), size);
    Read read;
    try {
        read.done = NeighbourTable::readDumpMessages(storage.get() + offset, size, neighbours);
    } catch (const std::runtime_error& e) {
        read.error = e.what();
        if (read.error->rfind(kErrorStart, 0) != 0) {
            fail("an error that is not the reader's", datagram, QByteArray(e.what()));
        }
    }
    read.neighbours = std::move(neighbours);
    return read;
}

// The kernel's dump, written as the kernel writes it.
class DumpWriter
{
public:
    explicit DumpWriter(FuzzedDataProvider& input) : m_in(input) {}

    // A message of the given type, its body padded to the alignment;
    // nlmsg_len leaves the last `unpadded` bytes out, and so does the
    // datagram where they reach past the alignment.
    QByteArray message(std::uint16_t type, const QByteArray& body, qsizetype unpadded = 0)
    {
        nlmsghdr header{};
        header.nlmsg_len = std::uint32_t(NLMSG_HDRLEN + aligned(body).size() - unpadded);
        header.nlmsg_type = type;
        header.nlmsg_flags = NLM_F_MULTI;
        header.nlmsg_seq = 1;
        header.nlmsg_pid = m_in.ConsumeIntegral<std::uint32_t>();
        // The next message starts where this one's length, aligned, ends.
        return (bytesOf(header) + aligned(body)).first(qsizetype(NLMSG_ALIGN(header.nlmsg_len)));
    }

    // A neighbour entry of the dump, and what the reader must make of it.
    QByteArray entry(std::optional<Neighbour>& expected, qsizetype& unpadded)
    {
        // The states the kernel gives an entry, and whether its hardware
        // address is then known.
        struct State
        {
            std::uint16_t state;
            bool known;
        };
        static constexpr std::array<State, 9> kStates{{{NUD_REACHABLE, true},
                                                       {NUD_STALE, true},
                                                       {NUD_DELAY, true},
                                                       {NUD_PROBE, true},
                                                       {NUD_PERMANENT, true},
                                                       {NUD_INCOMPLETE, false},
                                                       {NUD_FAILED, false},
                                                       {NUD_NOARP, false},
                                                       {NUD_NONE, false}}};
        static constexpr std::array<std::uint8_t, 4> kFamilies{AF_INET, AF_INET, AF_INET6,
                                                               AF_BRIDGE};
        ndmsg message{};
        message.ndm_family = m_in.PickValueInArray(kFamilies);
        const State state = m_in.PickValueInArray(kStates);
        message.ndm_state = state.state;
        message.ndm_ifindex = m_in.ConsumeIntegral<int>();
        message.ndm_flags = m_in.ConsumeIntegral<std::uint8_t>();
        message.ndm_type = m_in.ConsumeIntegral<std::uint8_t>();
        QByteArray body = aligned(bytesOf(message));

        std::optional<QByteArray> dst;
        std::optional<QByteArray> lladdr;
        const int attributes = m_in.ConsumeIntegralInRange<int>(0, 6);
        QByteArray last;
        for (int i = 0; i < attributes; ++i) {
            std::uint16_t type = 0;
            QByteArray value;
            switch (m_in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                if (!dst) {
                    static constexpr std::array<int, 5> kSizes{4, 4, 4, 16, 0};
                    value = bytes(m_in.PickValueInArray(kSizes));
                    dst = value;
                    type = NDA_DST;
                    break;
                }
                [[fallthrough]];
            case 1:
                if (!lladdr) {
                    static constexpr std::array<int, 6> kSizes{6, 6, 6, 0, 8, 20};
                    value = bytes(m_in.PickValueInArray(kSizes));
                    // Now and then one that names no single machine.
                    if (!value.isEmpty() && m_in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                        value[0] = char(value[0] | 0x01);
                    }
                    lladdr = value;
                    type = NDA_LLADDR;
                    break;
                }
                [[fallthrough]];
            default: {
                // The others the kernel sends, or any other: none is an address.
                static constexpr std::array<std::uint16_t, 6> kOthers{
                    NDA_CACHEINFO, NDA_PROBES, NDA_VLAN, NDA_IFINDEX, NDA_PROTOCOL, 0};
                type = m_in.PickValueInArray(kOthers);
                if (type == 0) {
                    type = std::max<std::uint16_t>(NDA_LLADDR + 1,
                                                   m_in.ConsumeIntegral<std::uint16_t>());
                }
                value = bytes(m_in.ConsumeIntegralInRange<int>(0, 24));
            }
            }
            last = attribute(type, value);
            body += last;
        }
        // The last attribute's padding left out of the message's length, as
        // a sender may.
        unpadded = !last.isEmpty() && m_in.ConsumeBool() ? paddingOf(last) : 0;
        // An attribute that claims less than its own header, or one of the
        // addresses that the message's length cuts inside its value, ends the
        // entry's attributes: it comes last, and counts for nothing.
        const int broken = m_in.ConsumeIntegralInRange<int>(0, 15);
        if (broken == 0) {
            rtattr bad{};
            bad.rta_len = std::uint16_t(m_in.ConsumeIntegralInRange(0, 3));
            bad.rta_type = NDA_DST;
            body += bytesOf(bad) + bytes(m_in.ConsumeIntegralInRange(0, 8));
            unpadded = 0;
        } else if (broken == 1) {
            const bool isDst = m_in.ConsumeBool();
            const QByteArray cut = attribute(isDst ? NDA_DST : NDA_LLADDR, bytes(isDst ? 4 : 6));
            body += cut;
            unpadded =
                paddingOf(cut) + m_in.ConsumeIntegralInRange<qsizetype>(
                                     1, cut.size() - paddingOf(cut) - qsizetype(RTA_LENGTH(0)));
        }
        expected.reset();
        if (message.ndm_family == AF_INET && state.known && dst && dst->size() == 4 && lladdr) {
            expected = NeighbourTable::neighbourOf(
                reinterpret_cast<const unsigned char*>(lladdr->constData()), int(lladdr->size()),
                reinterpret_cast<const unsigned char*>(dst->constData()));
        }
        return body;
    }

    QByteArray bytes(int size)
    {
        const std::vector<std::uint8_t> b = m_in.ConsumeBytes<std::uint8_t>(size_t(size));
        QByteArray out(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        // An input that runs out still gives an attribute of the size asked.
        out.resize(size, '\x5A');
        return out;
    }

private:
    template <typename T> static QByteArray bytesOf(const T& value)
    {
        return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
    }

    // Padding is whatever the buffer held before: not zeros.
    QByteArray aligned(QByteArray data) const
    {
        while (data.size() % NLMSG_ALIGNTO != 0) {
            data += '\xA5';
        }
        return data;
    }

    static qsizetype paddingOf(const QByteArray& attribute)
    {
        rtattr header{};
        std::memcpy(&header, attribute.constData(), sizeof header);
        return attribute.size() - header.rta_len;
    }

    QByteArray attribute(std::uint16_t type, const QByteArray& value) const
    {
        rtattr header{};
        header.rta_len = std::uint16_t(RTA_LENGTH(value.size()));
        header.rta_type = type;
        return aligned(bytesOf(header) + value);
    }

    FuzzedDataProvider& m_in;
};

QByteArray errorBody(int error)
{
    nlmsgerr body{};
    body.error = error;
    body.msg.nlmsg_type = RTM_GETNEIGH;
    body.msg.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    return QByteArray(reinterpret_cast<const char*>(&body), sizeof body);
}

std::string errorText(int error)
{
    return kErrorStart + std::strerror(error);
}

void checkDump(FuzzedDataProvider& input)
{
    DumpWriter writer(input);
    std::vector<Neighbour> expected;
    std::vector<Neighbour> neighbours;
    const int datagrams = input.ConsumeIntegralInRange<int>(1, 4);
    for (int d = 0; d < datagrams; ++d) {
        QByteArray datagram;
        bool ends = false;                   // an end message or an error is in it
        std::optional<std::string> error;    // the read must end with this
        std::vector<Neighbour> expectedHere; // entries before the end
        const int messages = input.ConsumeIntegralInRange<int>(0, 8);
        for (int m = 0; m < messages; ++m) {
            const int kind = input.ConsumeIntegralInRange<int>(0, 11);
            if (kind <= 6) {
                std::optional<Neighbour> neighbour;
                qsizetype unpadded = 0;
                const QByteArray body = writer.entry(neighbour, unpadded);
                datagram += writer.message(RTM_NEWNEIGH, body, unpadded);
                if (neighbour && !ends) {
                    expectedHere.push_back(*neighbour);
                }
            } else if (kind == 7) {
                // No entry in it.
                static constexpr std::array<std::uint16_t, 4> kTypes{NLMSG_NOOP, RTM_DELNEIGH,
                                                                     RTM_NEWROUTE, RTM_GETNEIGH};
                datagram += writer.message(input.PickValueInArray(kTypes),
                                           writer.bytes(input.ConsumeIntegralInRange(0, 40)));
            } else if (kind == 8) {
                datagram += writer.message(NLMSG_DONE, writer.bytes(4));
                ends = true;
            } else if (kind == 9) {
                // The kernel's error is a negated errno: any other value
                // (an acknowledgement, INT_MIN) is a protocol error.
                static constexpr std::array<int, 8> kErrors{-EPERM,      -ENOBUFS, -EINVAL, -EBUSY,
                                                            -EOPNOTSUPP, 0,        INT_MIN, 1};
                const int value = input.ConsumeBool() ? input.PickValueInArray(kErrors)
                                                      : input.ConsumeIntegral<int>();
                datagram += writer.message(NLMSG_ERROR, errorBody(value));
                if (!ends) {
                    error = errorText(value < 0 && value != INT_MIN ? -value : EPROTO);
                }
                ends = true;
            } else {
                // Cut short: its length runs past the datagram, or is less
                // than its own header. Nothing can follow it.
                QByteArray cut =
                    writer.message(RTM_NEWNEIGH, writer.bytes(input.ConsumeIntegralInRange(0, 40)));
                const std::uint32_t length =
                    input.ConsumeBool() ? std::uint32_t(input.ConsumeIntegralInRange(0, 15))
                                        : std::uint32_t(cut.size() + 4);
                std::memcpy(cut.data(), &length, sizeof length);
                datagram += cut;
                if (!ends) {
                    error = errorText(EPROTO);
                }
                break;
            }
        }
        const Read read = readDatagram(datagram, input.ConsumeBool(), neighbours);
        expected.insert(expected.end(), expectedHere.begin(), expectedHere.end());
        if (read.error != error) {
            fail("the read ends otherwise", datagram,
                 "\n    " + QByteArray::fromStdString(read.error.value_or("no error")),
                 "\n    " + QByteArray::fromStdString(error.value_or("no error")));
        }
        if (error) {
            return;
        }
        if (read.done != ends) {
            fail(ends ? "the dump's end was missed" : "an end where there is none", datagram);
        }
        if (!std::equal(read.neighbours.begin(), read.neighbours.end(), expected.begin(),
                        expected.end(), same)) {
            fail("the dump reads otherwise", datagram, describe(read.neighbours),
                 describe(expected));
        }
        for (size_t i = neighbours.size(); i < read.neighbours.size(); ++i) {
            checkNeighbour(read.neighbours[i], datagram);
        }
        neighbours = read.neighbours;
        if (ends) {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        const QByteArray datagram(reinterpret_cast<const char*>(data + 1),
                                  static_cast<qsizetype>(size - 1));
        const Read read = readDatagram(datagram, data[0] & 2, {});
        for (const Neighbour& n : read.neighbours) {
            checkNeighbour(n, datagram);
        }
        return 0;
    }
    FuzzedDataProvider input(data + 1, size - 1);
    checkDump(input);
    return 0;
}
