#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

// A plain rectangle with an optional 1-px raised bevel, an optional caption
// centred both ways and an inner border between the bevel and its children.
// Children are laid out by the owner; contentsRect() is the area inside the
// bevel and the inner border.
class Panel : public QFrame
{
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    bool hasBevel() const { return m_bevel; }
    void setBevel(bool raised);

    void setInnerBorder(int width);

    // Background and caption colours (palette Window and WindowText).
    void setColor(const QColor& background);
    void setCaptionColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    QString m_caption;
    bool m_bevel = true;
    int m_innerBorder = 0;
};
