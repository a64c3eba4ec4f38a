#include "uHelp.h"

#include "Fonts.h"
#include "Panel.h"
#include "uArvale.h"

#include "core/session/Usage.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TfmHelp* fmHelp = nullptr;

namespace {

const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);
// The system's default scroll-bar colour, the text box's background.
const QColor kScrollBar(200, 200, 200);

QVBoxLayout* stack(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

QStringList TfmHelp::HelpLines()
{
    return helpLines();
}

TfmHelp::TfmHelp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmHelp"));
    setWindowTitle(QStringLiteral("說明"));
    setFont(Fonts::uiFont(13));
    setFixedSize(471, 293);
    setSizeGripEnabled(false);

    Panel1 = new Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Panel1->setCaption(QStringLiteral("Arvale操作說明"));
    Panel1->setColor(kGreen);
    Panel1->setCaptionColor(kWhite);
    Panel1->setFont(Fonts::uiFont(19));

    Panel2 = new Panel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setInnerBorder(5);

    reHelp = new QPlainTextEdit(Panel2);
    reHelp->setObjectName(QStringLiteral("reHelp"));
    reHelp->setReadOnly(true);
    reHelp->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    reHelp->setFocusPolicy(Qt::StrongFocus);
    reHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = reHelp->palette();
    palette.setColor(QPalette::Base, kScrollBar);
    reHelp->setPalette(palette);

    stack(this);
    layout()->addWidget(Panel1);
    layout()->addWidget(Panel2);
    stack(Panel2)->addWidget(reHelp);

    setFocusProxy(reHelp);
    reHelp->setFocus();
}

void TfmHelp::showEvent(QShowEvent* event)
{
    // Laying the text out loads the CJK font; a run that never shows this
    // window should not pay for it.
    if (!m_filled)
        fillText();
    QDialog::showEvent(event);
}

void TfmHelp::fillText()
{
    m_filled = true;
    reHelp->setFont(Fonts::helpFont());
    // Eight blanks to a tab stop: the TAB of the /WAKEUP line then lands its
    // text in the column of the lines below it.
    reHelp->setTabStopDistance(8 *
                               QFontMetricsF(reHelp->font()).horizontalAdvance(QLatin1Char(' ')));
    reHelp->setPlainText(HelpLines().join(QLatin1Char('\n')));
}

void TfmHelp::ShowModal()
{
    if (!m_placed)
        placeFirstTime();
    reHelp->setFocus();
    exec();
}

void TfmHelp::placeFirstTime()
{
    m_placed = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is not known before the first showing; the main window's is
    // the best guess of the decoration this window gets.
    QSize frame = size();
    if (fmArvale && fmArvale->isVisible())
        frame += fmArvale->frameGeometry().size() - fmArvale->size();
    const QRect area = screen->geometry();
    move(qMax(0, area.x() + (area.width() - frame.width()) / 2),
         qMax(0, area.y() + (area.height() - frame.height()) / 2));
}

void TfmHelp::keyPressEvent(QKeyEvent* event)
{
    // No button, and Esc is no way out: only the close box and Alt+F4 close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
