#pragma once

// The one rule for a run nobody can see: no display to open (Linux without
// DISPLAY or WAYLAND_DISPLAY), or the platform asked for is "offscreen" or
// "minimal". Such a run builds no window and looks up no font, and its boxes
// become lines on standard error. Windows always has a desktop.
bool runsHeadless();
