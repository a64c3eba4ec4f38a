/*
 * Draws a flat rectangle with a caption, taking its colours from the widget's own palette. The
 * caption and bevel setters store their value and ask for a repaint, while bevel and inner border
 * also go through updateMargins(), which turns them into contents margins. paintEvent() reads the
 * stored fields and changes none of them.
 */
#include "Panel.h"

#include <QPainter>

Panel::Panel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    updateMargins();
}

void Panel::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void Panel::setBevel(bool raised)
{
    m_bevel = raised;
    updateMargins();
    update();
}

void Panel::setInnerBorder(int width)
{
    m_innerBorder = qMax(0, width);
    updateMargins();
}

void Panel::setColor(const QColor& background)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
}

void Panel::setCaptionColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Panel::updateMargins()
{
    // A bevel and an inner border of 3 give 4 on each side.
    const int m = (m_bevel ? 1 : 0) + m_innerBorder;
    setContentsMargins(m, m, m, m);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    // Opposite edges need two pixels, so a thinner panel gets no bevel.
    if (m_bevel && r.width() > 1 && r.height() > 1) {
        // Raised: light on the top and left edges, shadow on the bottom and right.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // The caption keeps clear of the bevel but may cover the inner border.
        const int b = m_bevel ? 1 : 0;
        painter.drawText(r.adjusted(b, b, -b, -b), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}
