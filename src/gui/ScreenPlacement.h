#pragma once

#include <QSize>

class QWidget;

// Moves a top-level window so that a frame of the given size stands in the
// middle of the primary screen's free area, never above or left of it.
void centreOnPrimaryScreen(QWidget* window, const QSize& frame);
