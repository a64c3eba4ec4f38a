#pragma once

#include <QPoint>

// Where the window's fixed layout puts its controls when it stands at the top
// left of a screen without a window manager (Top=0, Left=0 in the file).
namespace WindowPlaces {

inline const QPoint kHostBox(122, 57);
inline const QPoint kMacBox(92, 85);
inline const QPoint kInsertButton(384, 57);
inline const QPoint kHelpButton(384, 229);

} // namespace WindowPlaces
