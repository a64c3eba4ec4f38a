#include "HelpWindow.h"

#include "Colours.h"
#include "Fonts.h"
#include "Panel.h"
#include "ScreenPlacement.h"
#include "core/console/HelpText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QVBoxLayout* stack(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmHelp"));
    setWindowTitle(tr("Help"));
    setFont(Fonts::uiFont(13));
    setFixedSize(471, 293);
    setSizeGripEnabled(false);

    auto* panel1 = new Panel(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(41);
    panel1->setCaption(tr("Using Arvale"));
    panel1->setColor(Colours::kGreen);
    panel1->setCaptionColor(Colours::kWhite);
    panel1->setFont(Fonts::uiFont(19));

    auto* panel2 = new Panel(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setInnerBorder(5);

    m_text = new QPlainTextEdit(panel2);
    m_text->setObjectName(QStringLiteral("reHelp"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::StrongFocus);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The scroll bar's shade of the theme (a light grey in a light one) and
    // the text that goes with it, so that a dark theme reads as well.
    QPalette palette = m_text->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Midlight));
        palette.setColor(group, QPalette::Text, palette.color(group, QPalette::ButtonText));
    }
    m_text->setPalette(palette);
    // What a screen reader calls it: the strip above it says what it is.
    m_text->setAccessibleName(panel1->caption());

    stack(this);
    layout()->addWidget(panel1);
    layout()->addWidget(panel2);
    stack(panel2)->addWidget(m_text);

    setFocusProxy(m_text);
    m_text->setFocus();
}

void HelpWindow::showEvent(QShowEvent* event)
{
    // Laying the text out loads the CJK font; a run that never shows this
    // window should not pay for it.
    if (!m_filled)
        fillText();
    QDialog::showEvent(event);
}

void HelpWindow::fillText()
{
    m_filled = true;
    m_text->setFont(Fonts::helpFont());
    // Eight blanks to a tab stop: the TAB of the /WAKEUP line then lands its
    // text in the column of the lines below it.
    m_text->setTabStopDistance(8 *
                               QFontMetricsF(m_text->font()).horizontalAdvance(QLatin1Char(' ')));
    m_text->setPlainText(helpLines().join(QLatin1Char('\n')));
}

void HelpWindow::showModal(const QWidget* owner)
{
    if (!m_placed)
        placeFirstTime(owner);
    m_text->setFocus();
    exec();
}

void HelpWindow::placeFirstTime(const QWidget* owner)
{
    m_placed = true;
    // The frame is not known before the first showing.
    QSize frame = size();
    if (owner && owner->isVisible())
        frame += owner->frameGeometry().size() - owner->size();
    centreOnPrimaryScreen(this, frame);
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // No button, and Esc is no way out: only the close box and Alt+F4 close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
