#include "AsciiText.h"

QByteArray upperAscii(QByteArrayView text)
{
    QByteArray upper = text.toByteArray();
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}
