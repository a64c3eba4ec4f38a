#pragma once

#include <QByteArrayView>

// The character of the system's 8-bit encoding that begins at a byte of 0x80
// or above: how many bytes it takes (1 for a byte that begins none), and its
// code when it is a C1 control (U+0080 to U+009F), 0 otherwise.
struct LocalCharacter
{
    qsizetype size = 1;
    char16_t c1Control = 0;
};

LocalCharacter localCharacterAt(QByteArrayView text, qsizetype at);

// The same for UTF-8, where the only C1 controls are C2 80 to C2 9F.
LocalCharacter utf8CharacterAt(QByteArrayView text, qsizetype at);
