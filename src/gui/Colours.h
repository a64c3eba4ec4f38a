#pragma once

#include <QColor>

// The program's own colours, where its windows set one rather than take the
// style's.
namespace Colours {

inline const QColor kGreen(0, 128, 0);     // the title strips
inline const QColor kWhite(255, 255, 255); // their captions
// The status marks of the list: a ring while nothing is known, then a disc.
inline const QColor kNotKnown(128, 128, 128);
inline const QColor kAnswering(0, 160, 0);
inline const QColor kSilent(200, 0, 0);
// Woken and not answering yet: neither an answer's green nor silence's red.
inline const QColor kWaking(230, 150, 0);

} // namespace Colours
