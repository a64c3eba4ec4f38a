#include "HelpWindow.h"

#include "Fonts.h"
#include "MainWindow.h"
#include "Panel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

HelpWindow* fmHelp = nullptr;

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

QStringList HelpWindow::helpLines()
{
    return {
        QStringLiteral("本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦"),
        QStringLiteral("開機之工具程式。"),
        QStringLiteral(""),
        QStringLiteral("執行方式："),
        QStringLiteral("Arvale.exe {[0123456789AA] [..]} [/WAKEUP] [/EXIT] "),
        QStringLiteral(""),
        QStringLiteral("說明： 0123456789AA     可複數個卡號。"),
        QStringLiteral("       /WAKEUP \t        批次環境檔喚醒。"),
        QStringLiteral("       /EXIT            執行完後結束程式。"),
        QStringLiteral("       /HELP            顯示說明檔。"),
        QStringLiteral(""),
        QStringLiteral("常用喚醒方式如下："),
        QStringLiteral("一、互動方式：  Arvale.exe    "),
        QStringLiteral("  執行本程式，直接輸入並新增多個網卡卡號，並勾選欲喚醒"),
        QStringLiteral("  的卡號，按下選取喚醒按鈕，即可喚醒指定卡號的電腦。"),
        QStringLiteral(""),
        QStringLiteral("二、設定批次方式： Arvale.exe /WAKEUP"),
        QStringLiteral("  執行本程式時，加上 /WACKUP 指令參數，以環境檔設定的"),
        QStringLiteral("  卡號被喚醒。"),
        QStringLiteral(""),
        QStringLiteral("三、卡號批次方式："),
        QStringLiteral("  執行本程式時，加上多個卡號當作參數，即可喚醒指定卡號"),
        QStringLiteral("  的電腦。"),
    };
}

HelpWindow::HelpWindow(QWidget* parent)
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
    reHelp->setFont(Fonts::helpFont());
    // Eight blanks to a tab stop: the TAB of the /WAKEUP line then lands its
    // text in the column of the lines below it.
    reHelp->setTabStopDistance(8 *
                               QFontMetricsF(reHelp->font()).horizontalAdvance(QLatin1Char(' ')));
    reHelp->setPlainText(helpLines().join(QLatin1Char('\n')));
}

void HelpWindow::showModal()
{
    if (!m_placed)
        placeFirstTime();
    reHelp->setFocus();
    exec();
}

void HelpWindow::placeFirstTime()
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

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // No button, and Esc is no way out: only the close box and Alt+F4 close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
