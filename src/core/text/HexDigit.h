#pragma once

// The value of an ASCII hexadecimal digit, by byte value alone (no locale,
// so no byte of 0x80 or above is a digit), or -1.
constexpr int hexDigitValue(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
