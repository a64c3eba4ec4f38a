#include "LocalCharacter.h"

LocalCharacter utf8CharacterAt(QByteArrayView text, qsizetype at)
{
    if (static_cast<unsigned char>(text.at(at)) == 0xC2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text.at(at + 1));
        if (next >= 0x80 && next < 0xA0)
            return {2, char16_t(next)};
    }
    // Every other byte on its own: neither a C0 control nor C2 is ever a
    // continuation byte.
    return {};
}
