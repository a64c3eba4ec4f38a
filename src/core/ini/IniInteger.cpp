/*
 * Reads the whole text as one 32-bit integer. The prefix picks the hexadecimal or the decimal
 * branch, and each collects digits in 64 bits and checks the range after every digit, so the sum
 * cannot overflow however long the text. A blank or any other stray character after the digits
 * makes it fail.
 */
#include "IniInteger.h"

#include <cstdint>

bool parseIniInteger(QByteArrayView text, int* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i == n) {
        return false;
    }

    // Where the hexadecimal digits begin, -1 for decimal: 1 in "$1F", 2 in "0x1F".
    qsizetype digits = -1;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        digits = i + 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        digits = i + 2;
    }
    if (digits >= 0) {
        if (digits == n) {
            return false;
        }
        std::uint64_t v = 0;
        for (qsizetype j = digits; j < n; ++j) {
            const char c = text[j];
            int h;
            if (c >= '0' && c <= '9') {
                h = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                h = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                h = c - 'A' + 10;
            } else {
                return false;
            }
            v = v * 16 + static_cast<std::uint64_t>(h);
            // Eight F's still pass and come out as -1 through the 32-bit cast.
            if (v > 0xFFFFFFFFu) {
                return false;
            }
        }
        if (value) {
            *value = static_cast<int>(static_cast<std::uint32_t>(v));
        }
        return true;
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) {
        return false;
    }
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        // One more than the largest int is let through here for "-2147483648"; without the minus
        // the check after the loop refuses it.
        if (v > std::int64_t{2147483648}) {
            return false;
        }
    }
    if (!negative && v > std::int64_t{2147483647}) {
        return false;
    }
    if (value) {
        *value = static_cast<int>(negative ? -v : v);
    }
    return true;
}
