#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

enum class MacTextCheck
{
    Valid,
    WrongLength,  // not 12 bytes
    NotHexDigits, // a byte that is no ASCII hex digit
};
// The length is checked first.
MacTextCheck checkMacText(const QByteArray& text);

// A MAC argument of the command line as its 12 upper-case digits: the 12
// digits themselves, six pairs joined by one ':' or '-' throughout, or three
// fours joined by '.' (the form of switches and routers), in any case.
// Nothing for any other text. The window's box keeps the 12 digits alone.
std::optional<QByteArray> macArgumentText(QByteArrayView text);

using MacBytes = std::array<std::uint8_t, 6>;

// MAC bytes from the first 12 characters; anything after them is ignored.
// Nothing when those 12 are not all hex digits.
std::optional<MacBytes> parseMacBytes(QByteArrayView text);
// The same; throws invalidMacAddress(text) when there are none.
MacBytes macBytesOf(const QByteArray& text);
// "Invalid MAC address "<the text's start>"", the text shown as the list shows it.
std::invalid_argument invalidMacAddress(const QByteArray& text);

// The bytes as 12 upper-case hexadecimal digits: the form the list and the
// command line use.
QByteArray macTextOf(const MacBytes& mac);
