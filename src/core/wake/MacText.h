#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// 0 valid, -1 length is not 12 bytes, -2 a byte is no ASCII hex digit.
int checkMacText(const QByteArray& text);

using MacBytes = std::array<std::uint8_t, 6>;

// MAC bytes from the first 12 characters; anything after them is ignored.
// Throws std::invalid_argument naming the text when those 12 are not all hex digits.
MacBytes macBytesOf(const QByteArray& text);

inline constexpr int kMagicPacketSize = 102;
QByteArray buildMagicPacket(const MacBytes& mac);
