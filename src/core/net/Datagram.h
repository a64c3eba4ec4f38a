#pragma once

#include <QByteArray>

#include <cstdint>

// One datagram and where it goes; the host is what an error names.
struct Datagram
{
    QByteArray host;
    std::uint32_t address = 0; // host byte order
    quint16 port = 0;
    QByteArray bytes;
};
