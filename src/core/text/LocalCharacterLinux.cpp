#include "LocalCharacter.h"

// Qt's 8-bit encoding here is UTF-8, whatever the locale.
LocalCharacter localCharacterAt(QByteArrayView text, qsizetype at)
{
    return utf8CharacterAt(text, at);
}
