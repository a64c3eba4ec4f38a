// The help window: its text line by line, what the text box allows, and how
// it opens from the main window: modal, centred first, then where it was left.
#include "MainWindowFixture.h"

#include "core/i18n/Translation.h"
#include "gui/HelpWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/Panel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The help window, made when first asked for, is found by its name.
HelpWindow* helpWindow()
{
    // Hidden windows are in topLevelWidgets() too, so the window is still found after it has been
    // closed. Null until the main window has made it; whileOpen tests for that, while the checks
    // after the first opening use the result directly.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("fmHelp"))
            return qobject_cast<HelpWindow*>(window);
    }
    return nullptr;
}

// Takes any widget, so it serves both a HelpWindow made on the stack and the one helpWindow()
// finds. The result is null if there is no text box of that name below it.
QPlainTextEdit* textOf(const QWidget* help)
{
    return help->findChild<QPlainTextEdit*>(QStringLiteral("reHelp"));
}

QString blanks(int n)
{
    // Keeps runs of blanks countable in the expected text: blanks(5) is five spaces, which a
    // literal would not show clearly.
    return QString(n, QLatin1Char(' '));
}

// Runs act while the help window is open modally, then closes it by its
// close box, so that a failing check cannot leave the test waiting.
void whileOpen(const std::function<void()>& act)
{
    // Has to be called before the click that opens the window, because that click returns only
    // when the window closes. The timer lives on the heap since this function has returned by
    // then, and the modal event loop is what fires it. act is copied into the lambda, but what act
    // refers to must outlive the opening.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (!helpWindow() || !helpWindow()->isVisible())
            return;
        // Stopped before act runs: act sends input, which can process events, and another timeout
        // would run it twice. deleteLater() rather than delete, as this code is called from the
        // timer's own signal.
        poll->stop();
        poll->deleteLater();
        act();
        // Ends the modal loop, so the click that opened the window can return. It comes after act,
        // whatever act has noted down.
        helpWindow()->close();
    });
    poll->start(10);
}

} // namespace

// The first two tests make a HelpWindow of their own and look at its text and layout; the last one
// goes through the main window's help button and finds the window by name. The translation is
// installed once, before all of them, as the windows made on the stack have no main window to
// install one.
class TestHelpWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The texts users have always read.
    void initTestCase() { QVERIFY(installTranslation(UiLanguage::TraditionalChinese)); }

    void theTwentyThreeLines()
    {
        HelpWindow help;
        // A hidden help window has not laid its text out yet; showing it does.
        QVERIFY(textOf(&help)->toPlainText().isEmpty());
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        // Blanks count here: the usage line ends in one, and the /WAKEUP line has one before its
        // tab and eight after it. Wrapping in the box adds no entries, as toPlainText() gives a
        // line feed only between paragraphs.
        const QStringList expected{
            QStringLiteral("本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦"),
            QStringLiteral("開機之工具程式。"),
            QString(),
            QStringLiteral("執行方式："),
            QStringLiteral("Arvale.exe {[0123456789AA] [..]} [/WAKEUP] [/EXIT]") + blanks(1),
            QString(),
            QStringLiteral("說明： 0123456789AA") + blanks(5) + QStringLiteral("可複數個卡號。"),
            blanks(7) + QStringLiteral("/WAKEUP") + blanks(1) + QLatin1Char('\t') + blanks(8) +
                QStringLiteral("批次環境檔喚醒。"),
            blanks(7) + QStringLiteral("/EXIT") + blanks(12) + QStringLiteral("執行完後結束程式。"),
            blanks(7) + QStringLiteral("/HELP") + blanks(12) + QStringLiteral("顯示說明檔。"),
            QString(),
            QStringLiteral("常用喚醒方式如下："),
            QStringLiteral("一、互動方式：") + blanks(2) + QStringLiteral("Arvale.exe") + blanks(4),
            blanks(2) + QStringLiteral("執行本程式，直接輸入並新增多個網卡卡號，並勾選欲喚醒"),
            blanks(2) + QStringLiteral("的卡號，按下選取喚醒按鈕，即可喚醒指定卡號的電腦。"),
            QString(),
            QStringLiteral("二、設定批次方式： Arvale.exe /WAKEUP"),
            blanks(2) + QStringLiteral("執行本程式時，加上 /WACKUP 指令參數，以環境檔設定的"),
            blanks(2) + QStringLiteral("卡號被喚醒。"),
            QString(),
            QStringLiteral("三、卡號批次方式："),
            blanks(2) + QStringLiteral("執行本程式時，加上多個卡號當作參數，即可喚醒指定卡號"),
            blanks(2) + QStringLiteral("的電腦。"),
        };
        const QStringList shown = textOf(&help)->toPlainText().split(QLatin1Char('\n'));
        // Checked before the loop, since a failure leaves the test here and shown[i] is then not
        // read past its end.
        QCOMPARE(shown.size(), 23);
        for (int i = 0; i < 23; ++i)
            QVERIFY2(shown[i] == expected[i], qPrintable(QStringLiteral("line %1").arg(i + 1)));
        // Full-width punctuation and plain blanks only.
        const QString all = shown.join(QLatin1Char('\n'));
        // The lines equal the expected ones by now, so this guards the list above as well: an
        // ASCII comma or an ideographic space (U+3000) put into both text and list would pass the
        // loop.
        QVERIFY(!all.contains(QLatin1Char(',')) && !all.contains(QChar(0x3000)));
    }

    void layoutAndTextBox()
    {
        HelpWindow help;
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QCOMPARE(help.windowTitle(), QStringLiteral("說明"));
        // The parts add up to this size: the panels are 41 and 252 high, together 293, and the
        // text box leaves 6 pixels on each side of the lower one, 6 + 459 + 6 = 471 and 6 + 240 +
        // 6 = 252. A change to one of these numbers needs the others to follow.
        QCOMPARE(help.size(), QSize(471, 293));
        QCOMPARE(help.minimumSize(), help.maximumSize());
        QVERIFY(
            !(help.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(help.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(help.findChild<Panel*>(QStringLiteral("Panel1"))->geometry(),
                 QRect(0, 0, 471, 41));
        QCOMPARE(help.findChild<Panel*>(QStringLiteral("Panel1"))->caption(),
                 QStringLiteral("Arvale操作說明"));
        // pixelSize() is -1 for a font set in points, so this also holds the caption to a size
        // that does not follow the screen's resolution.
        QCOMPARE(help.findChild<Panel*>(QStringLiteral("Panel1"))->font().pixelSize(), 19);
        QCOMPARE(
            help.findChild<Panel*>(QStringLiteral("Panel1"))->palette().color(QPalette::Window),
            QColor(0, 128, 0));
        QCOMPARE(help.findChild<Panel*>(QStringLiteral("Panel2"))->geometry(),
                 QRect(0, 41, 471, 252));
        QCOMPARE(textOf(&help)->geometry(), QRect(6, 6, 459, 240));
        QCOMPARE(textOf(&help)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(textOf(&help)->verticalScrollBar()->isVisible());
        // A range above zero means the text is taller than the box; without it the Ctrl+End check
        // below could not see any scrolling.
        QVERIFY(textOf(&help)->verticalScrollBar()->maximum() > 0);

        // Read-only, yet it scrolls and selects.
        const QString before = textOf(&help)->toPlainText();
        textOf(&help)->setFocus();
        QTest::keyClicks(textOf(&help), QStringLiteral("abc"));
        QTest::keyClick(textOf(&help), Qt::Key_Delete);
        QTest::keyClick(textOf(&help), Qt::Key_Backspace);
        QTest::keyClick(textOf(&help), Qt::Key_Return);
        QCOMPARE(textOf(&help)->toPlainText(), before);
        QTest::keyClick(textOf(&help), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(textOf(&help)->verticalScrollBar()->value() > 0);
        QTest::keyClick(textOf(&help), Qt::Key_A, Qt::ControlModifier);
        // Lengths are compared, not texts: selectedText() has U+2029 where toPlainText() has a
        // line feed, one character for one.
        QCOMPARE(textOf(&help)->textCursor().selectedText().size(), before.size());
    }

    void opensModallyCentredThenWhereLeft()
    {
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();

        // The lambda only notes what it sees in these variables; they are checked after the click
        // has returned, because a QVERIFY inside the lambda would leave the lambda and not the
        // test.
        bool modal = false;
        bool escClosed = false;
        bool focusInText = false;
        QRect first;
        whileOpen([&] {
            modal = QApplication::activeModalWidget() == helpWindow();
            focusInText = helpWindow()->focusWidget() == textOf(helpWindow());
            // Through the window system, as a user clicks: the main window takes
            // no input, else the add button would show its box.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                              w.btInsert()->mapTo(w.window(), w.btInsert()->rect().center()));
            QTest::keyClick(w->windowHandle(), Qt::Key_Space);
            // Escape is sent both ways, through the platform window and straight to the widget,
            // and neither may hide the help window.
            QTest::keyClick(helpWindow()->windowHandle(), Qt::Key_Escape);
            QTest::keyClick(helpWindow(), Qt::Key_Escape);
            escClosed = !helpWindow()->isVisible();
            // Taken before the move, and with the frame, because move() places the frame's corner
            // too. The offset of -37, 23 is one that centring again would not produce.
            first = helpWindow()->frameGeometry();
            helpWindow()->move(first.topLeft() + QPoint(-37, 23));
        });
        QTest::mouseClick(w.btHelp(), Qt::LeftButton);
        QVERIFY(modal);
        QVERIFY(focusInText);
        QVERIFY(!escClosed);
        QVERIFY(!helpWindow()->isVisible());
        QVERIFY(MessageBoxes::history().isEmpty());
        // Centred on the whole screen with the frame counted in, halves rounded down: a frame of
        // 471 x 293 on an 800 x 800 screen would stand at 164, 253.
        const QPoint centred((screen.width() - first.width()) / 2,
                             (screen.height() - first.height()) / 2);
        QCOMPARE(first.topLeft(), screen.topLeft() + centred);

        QRect second;
        int lines = 0;
        whileOpen([&] {
            second = helpWindow()->frameGeometry();
            // Showing the window lays the text out, so a second showing must not add it again: 22
            // line feeds make 23 lines.
            lines = int(textOf(helpWindow())->toPlainText().count(QLatin1Char('\n'))) + 1;
        });
        QTest::mouseClick(w.btHelp(), Qt::LeftButton);
        QCOMPARE(second.topLeft(), first.topLeft() + QPoint(-37, 23));
        QCOMPARE(lines, 23);
    }
};

// The class is declared in this source file, so its moc output is included below, after the class
// is complete.
QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
