#pragma once

#include <QByteArrayView>

// What a host text may be at all, by the rules its sends and lookups apply;
// whether a name answers is the lookup's to say.

// A name the system's lookup can take: at most 253 bytes in labels of 1 to
// 63, and a name Qt's lookup does not refuse outright (no blanks, no '!' or
// other punctuation but '-' inside a label, '_' and '.').
bool isLookupName(QByteArrayView name);

// A text that names one host: a dotted address other than 0.0.0.0, or a
// name a lookup can take. A machine's own address for its status is one.
bool isHostText(QByteArrayView text);
