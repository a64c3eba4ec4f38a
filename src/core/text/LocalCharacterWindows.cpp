#include "LocalCharacter.h"

#include <windows.h>

LocalCharacter localCharacterAt(QByteArrayView text, qsizetype at)
{
    if (GetACP() == CP_UTF8)
        return utf8CharacterAt(text, at);
    const char byte = text.at(at);
    if (IsDBCSLeadByteEx(CP_ACP, BYTE(byte))) {
        // A lead byte before a control is no character: the control is
        // escaped on its own.
        if (at + 1 < text.size() && static_cast<unsigned char>(text.at(at + 1)) >= 0x40)
            return {2, 0};
        return {};
    }
    // A code page maps the bytes it leaves unassigned to C1 controls.
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1) == 1 && wide >= 0x80 && wide < 0xA0)
        return {1, char16_t(wide)};
    return {};
}
