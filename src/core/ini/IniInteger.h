#pragma once

#include <QByteArrayView>

// The integer rule of the file: decimal with an optional sign, or $/x/X/0x/0X
// and hexadecimal digits (32 bits, read as signed), blanks in front skipped.
// Returns false for anything else, and then leaves *value alone.
bool parseIniInteger(QByteArrayView text, int* value);
