// plain_sendto N [host]: the floor a batch wake is measured against. Sends N
// magic packets (MAC 000000000000, 000000000001, ...) from one UDP socket
// with SO_BROADCAST set, one sendto each, to UDP port 80 of host (127.0.0.1
// by default). Only loopback targets (127.0.0.0/8) are accepted.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPacketSize = 102;
constexpr std::uint16_t kPort = 80;

int usage()
{
    std::fprintf(stderr, "usage: plain_sendto N [host in 127.0.0.0/8]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return usage();
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != '\0' || argv[1][0] == '-')
        return usage();

    const char* host = argc == 3 ? argv[2] : "127.0.0.1";
    in_addr address{};
    if (inet_pton(AF_INET, host, &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "plain_sendto: %s: only 127.0.0.0/8 addresses are accepted\n", host);
        return 2;
    }

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("plain_sendto: socket");
        return 1;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        std::perror("plain_sendto: SO_BROADCAST");
        close(fd);
        return 1;
    }

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kPort);
    target.sin_addr = address;

    unsigned char packet[kPacketSize];
    std::memset(packet, 0xFF, 6);
    unsigned long long failed = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        unsigned char mac[6];
        for (int k = 0; k < 6; ++k)
            mac[k] = static_cast<unsigned char>(i >> (8 * (5 - k)));
        for (int row = 1; row <= 16; ++row)
            std::memcpy(packet + 6 * row, mac, 6);
        if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target),
                   sizeof target) != kPacketSize)
            ++failed;
    }
    close(fd);
    // Like the program it is compared with, a refused datagram is no error;
    // the count only tells whoever runs it by hand.
    if (failed != 0)
        std::fprintf(stderr, "plain_sendto: %llu of %llu datagrams refused\n", failed, count);
    return 0;
}
