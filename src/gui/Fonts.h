#pragma once

#include <QFont>

// The layout names fonts of another platform; each falls back to the
// nearest font this system has.
namespace Fonts {
// "MS Sans Serif", else the system UI font.
QFont uiFont(int pixelSize);
// "Courier New", else the system's fixed-pitch font.
QFont listFont();
// "細明體", else a Ming-style CJK font, else the UI font.
QFont helpFont();
} // namespace Fonts
