#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

// Dotted IPv4 text as inet_addr takes it: a, a.b, a.b.c or a.b.c.d, each part
// decimal, octal (leading 0) or hexadecimal (0x), the last part filling the
// remaining bytes. Nothing may follow. Host byte order; nullopt when not dotted.
std::optional<std::uint32_t> parseInetAddr(const QByteArray& text);
