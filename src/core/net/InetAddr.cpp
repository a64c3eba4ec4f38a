#include "InetAddr.h"

#include "core/text/HexDigit.h"

namespace {

int digitValue(unsigned char c, int base)
{
    const int value = hexDigitValue(static_cast<char>(c));
    return value < base ? value : -1;
}

} // namespace

std::optional<std::uint32_t> parseInetAddr(const QByteArray& text)
{
    std::uint64_t parts[4] = {};
    int count = 0;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    const auto at = [&](qsizetype i) { return i < size ? static_cast<unsigned char>(text[i]) : 0; };

    for (;;) {
        if (count == 4 || digitValue(at(pos), 10) < 0)
            return std::nullopt;
        int base = 10;
        if (at(pos) == '0') {
            ++pos;
            base = 8;
            if (at(pos) == 'x' || at(pos) == 'X') {
                base = 16;
                ++pos;
            }
        }
        std::uint64_t value = 0;
        for (int d; pos < size && (d = digitValue(at(pos), base)) >= 0; ++pos) {
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        parts[count++] = value;
        if (pos < size && at(pos) == '.') {
            ++pos;
            continue;
        }
        break;
    }
    if (pos != size)
        return std::nullopt;

    // Every part but the last is one byte; the last fills what is left.
    for (int i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF)
            return std::nullopt;
    }
    const int lastBits = 8 * (5 - count);
    const std::uint64_t last = parts[count - 1];
    if (lastBits < 32 && last >> lastBits != 0)
        return std::nullopt;
    std::uint64_t address = last;
    for (int i = 0; i + 1 < count; ++i)
        address |= parts[i] << (24 - 8 * i);
    return static_cast<std::uint32_t>(address);
}
