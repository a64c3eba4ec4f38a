/*
 * Centres a window by its frame size within the primary screen's available area, and leaves it
 * alone when there is no screen.
 */
#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnPrimaryScreen(QWidget* window, const QSize& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.left() + qMax(0, (area.width() - frame.width()) / 2),
                 area.top() + qMax(0, (area.height() - frame.height()) / 2));
}
