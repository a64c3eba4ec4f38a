/*
 * Builds one fixed dark palette, with the same colours for the active and the inactive group. The
 * disabled group is not set here and keeps what a default QPalette holds.
 */
#pragma once

#include <QColor>
#include <QPalette>

// A dark palette as a desktop's dark theme gives one: light text on dark
// backgrounds in every role the windows use.
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    // Equal colours in both groups keep the window's look the same when it loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(60, 60, 64));
        p.setColor(group, QPalette::ButtonText, text);
        // The shades keep their order around Button's red of 60: Light 90 and Midlight 75 above
        // it, Mid 40 and Dark 20 below, so that raised and sunken edges still show.
        p.setColor(group, QPalette::Light, QColor(90, 90, 95));
        p.setColor(group, QPalette::Midlight, QColor(75, 75, 80));
        p.setColor(group, QPalette::Mid, QColor(40, 40, 42));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 22));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, QColor(38, 79, 120));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
    }
    return p;
}
