// The real main window driven as a user drives it: boxes answered through the
// seam, datagrams caught on 127.0.0.1 UDP port 80, the settings file read back.
#include "LoopbackReceiver.h"
#include "MainWindowFixture.h"

#include "core/console/Console.h"

#include "core/machines/MachineList.h"
#include "gui/MachineListView.h"
#include "gui/MessageBoxes.h"
#include "gui/Panel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using Bytes = QList<QByteArray>;
using Kind = MessageBoxes::Kind;

namespace {

// Each entry has the form the settings file uses: twelve hex digits, '=' and the name, so the name
// starts at byte 13. Tests address these by row, 0 to 2, so changing the order or a MAC here
// changes what many of them expect.
const Bytes kThree{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"};

// Drops kind and caption, so a test can compare the whole run of boxes, in the order shown, with
// one string list.
QStringList texts(const QList<MessageBoxes::Record>& records)
{
    QStringList out;
    for (const MessageBoxes::Record& r : records)
        out << r.text;
    return out;
}

// Reads the raw bytes of each entry from the model instead of the displayed string, so a
// comparison also catches a change that decoding would hide.
Bytes entries(const MachineList& list)
{
    Bytes out;
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text();
    return out;
}

// Gives a point in viewport coordinates, 40 pixels right of the check box and at its middle
// height. A click there lands on the row's text, so it selects without touching the box. The row
// must exist.
QPoint textPoint(MachineListView* view, int row)
{
    const QRect box = view->checkBoxRect(row);
    return QPoint(box.right() + 40, box.center().y());
}

// QTest aims at the middle of the widget when no position is given.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Through the window system, so that Qt itself turns the second press into
// the double-click event the widget sees.
void doubleClick(QWidget* viewport, const QPoint& pos)
{
    // windowHandle() is null until the top-level widget has a native window, so the main window
    // must have been shown before this is called.
    QWindow* window = viewport->window()->windowHandle();
    // Events sent to a QWindow carry window coordinates, while the callers compute the point
    // inside the list's viewport.
    const QPoint at = viewport->mapTo(viewport->window(), pos);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
}

// Typed where QTest can type it, else inserted as an input method would.
void replaceText(QLineEdit* edit, const QString& text)
{
    // Select and delete empty the box through its editing functions. An empty text then passes the
    // loop below, types nothing and leaves the box empty.
    edit->selectAll();
    edit->del();
    bool latin1 = true;
    // The limit is 0x80, so only ASCII is typed key by key. One character above it sends the whole
    // text through insert(): "ä-x" is inserted in one piece because ä is U+00E4.
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x80;
    if (latin1)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

} // namespace

// Each test builds its own MainWindowFixture from a settings text, drives the widgets, and then
// reads the outcome from the machine list, the session, the box history, the receiver or the
// settings file. Slots ending in _data supply the rows for the slot of the same name, which runs
// once per row. The receiver is the one object that lives across tests, so packets left in it have
// to be cleared in between.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackReceiver> receiver;

private Q_SLOTS:
    // Runs once before the other tests. The title is set before the first window is built, since
    // the tests expect it in the title panel, the window title and the captions of message and
    // error boxes. If the bind fails, QTest skips the remaining tests, because none could prove
    // what was sent.
    void initTestCase()
    {
        setApplicationTitle(QStringLiteral("Arvale"));
        receiver = std::make_unique<LoopbackReceiver>();
        QVERIFY2(receiver->bind(), "cannot bind 127.0.0.1:80 (run as root or in unshare -rn)");
    }

    // QTest calls this after each test and each data row, also after a failed one. A test that
    // stops before its own take() would otherwise leave datagrams for the next one to count.
    void cleanup() { receiver->take(); }

    // ---- start-up and the end ----

    void startUpFillsTheWindow()
    {
        // The arguments are the machine entries, the check marks and further lines for [Last]. The
        // middle machine has no key in the check list, so it has to come up unticked.
        MainWindowFixture w(loopbackSettings(kThree, {"001A2B3C4D5E=1", "A0B1C2D3E4F5=1"},
                                             "Mac=00E0AB123456\r\nName=Lab 2\r\n"));
        QCOMPARE(w.find<Panel>("pnVersion")->caption(), QStringLiteral("Ver:1.0.0.1"));
        QCOMPARE(w.find<Panel>("pnCompany")->caption(), QStringLiteral("Lumeris"));
        QCOMPARE(w.find<Panel>("pnTitle")->caption(), QStringLiteral("Arvale"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Arvale"));
        QCOMPARE(w.edHost()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(w.edMac()->text(), QStringLiteral("00E0AB123456"));
        QCOMPARE(w.edName()->text(), QStringLiteral("Lab 2"));
        QCOMPARE(entries(w.machines()), kThree);
        QCOMPARE(w.machines().isEntryChecked(0), true);
        QCOMPARE(w.machines().isEntryChecked(1), false);
        QCOMPARE(w.machines().isEntryChecked(2), true);
        // The boxes are filled from the Mac and Name keys, not from a selected row: no row is
        // selected at start-up.
        QCOMPARE(w.machines().selectedEntry(), -1);
        QCOMPARE(w.session().settingsPath(), QFile::encodeName(w.settingsPath()).toStdString());
        // Nothing of the start-up shows the window.
        QVERIFY(!w->isVisible());
    }

    void withoutFileTheDefaultsShow()
    {
        // An empty settings text leads to the built-in host and an empty list. The value -1 in
        // both coordinates means that no position was read.
        MainWindowFixture w(QByteArray{});
        QCOMPARE(w.edHost()->text(), QStringLiteral("192.168.1.255"));
        QCOMPARE(w.machines().entryCount(), 0);
        QCOMPARE(w.session().savedWindow().top, -1);
        QCOMPARE(w.session().savedWindow().left, -1);
    }

    void savedPosition_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on the screen") << 40 << 30 << true;
        // A top of -1 has to be kept when left is -200, so a single -1 must not be taken for a
        // missing position.
        QTest::newRow("partly off the screen") << -200 << -1 << true;
        // In this row and the next no part of the window would be on an ordinary screen, so the
        // stored position must be dropped.
        QTest::newRow("far left and above") << -5000 << -5000 << false;
        QTest::newRow("far right and below") << 100000 << 100000 << false;
    }

    void savedPosition()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(bool, kept);
        MainWindowFixture w(loopbackSettings({}, {},
                                             "Top=" + QByteArray::number(top) +
                                                 "\r\nLeft=" + QByteArray::number(left) + "\r\n"));
        QVERIFY(w.show());
        // The stored position is that of the outer frame with its title bar, so the frame is
        // compared and not the client area.
        const QRect frame = w->frameGeometry();
        if (kept) {
            QCOMPARE(frame.topLeft(), QPoint(left, top));
        } else {
            // Only the result is fixed here: the whole frame lies within the primary screen. The
            // exact place is left open, and the message prints it on failure.
            QVERIFY2(QGuiApplication::primaryScreen()->geometry().contains(frame),
                     qPrintable(QStringLiteral("frame at %1,%2").arg(frame.x()).arg(frame.y())));
        }
        // The session has to follow the real window. After a dropped position such as -5000 it
        // must hold the new place, or the unusable one would be written back at exit.
        QCOMPARE(w.session().savedWindow().left, frame.left());
        QCOMPARE(w.session().savedWindow().top, frame.top());
    }

    // Makes one change of every kind the file records (position, boxes, a new entry, check marks),
    // then compares the complete file byte for byte.
    void saveAtExitWritesTheFile()
    {
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server"}, {}));
        QVERIFY(w.show());
        // QWidget::move places the frame, so 60 and 50 must come back as Left=60 and Top=50.
        w->move(60, 50);
        replaceText(w.edMac(), QStringLiteral("0123456789ab"));
        replaceText(w.edName(), QStringLiteral("新的"));
        click(w.btInsert());
        click(w.btSelectAll());
        // Although an entry was added and all were ticked, the file must still be the one the test
        // began with.
        QCOMPARE(w.readSettings(), loopbackSettings({"001A2B3C4D5E=Server"}, {}));
        // Destroying the window is what triggers the save, so the file may be read for the new
        // state only after this call.
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        // Spelled out in full to pin the order of sections and keys as well as the values. Names
        // are in the system's 8-bit encoding, the MAC typed in lower case is stored in upper case,
        // and both machines carry =1 from the select-all button.
        const QByteArray expected = "[Last]\r\nHost=127.0.0.1\r\nTop=50\r\nLeft=60\r\n"
                                    "Name=" +
                                    QStringLiteral("新的").toLocal8Bit() +
                                    "\r\nMac=0123456789AB\r\n"
                                    "[MacList]\r\n001A2B3C4D5E=Server\r\n0123456789AB=" +
                                    QStringLiteral("新的").toLocal8Bit() +
                                    "\r\n[CheckList]\r\n001A2B3C4D5E=1\r\n0123456789AB=1\r\n";
        QCOMPARE(w.readSettings(), expected);
    }

    void closingTheWindowAsksForTheEnd()
    {
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        // Checked before the close as well, so that a flag set from the start cannot pass for the
        // effect of closing.
        QVERIFY(!w.session().isEndRequested());
        QVERIFY(w->close());
        QVERIFY(w.session().isEndRequested());
    }

    // The arguments take effect while the fixture is being built; the window is never shown. /EXIT
    // stands before /WAKEUP and still must not stop it: first comes the packet for the MAC given
    // directly, then the one for the ticked machine.
    void argumentsRunBeforeTheWindow()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"00E0AB123456=1"}),
                            {"0123456789aa", "/EXIT", "/WAKEUP"});
        QVERIFY(w.session().isEndRequested());
        QCOMPARE(receiver->take(),
                 Bytes({magicPacketFor("0123456789AA"), magicPacketFor("00E0AB123456")}));
    }

    // ---- the layout ----

    void layout_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        const QSize base(428, 303);
        const QSize big(600, 400); // 172 wider, 97 higher
        const struct
        {
            const char* name;
            // Relative to the control's parent, not to the window. That is why btInsert keeps its
            // rectangle although its surrounding panel moves right.
            QRect atBase;
            // The flag right means the control shifts with the right edge at constant width;
            // fillsX and fillsY mean it stretches by the width or height the window gained.
            bool right, fillsX, fillsY;
        } controls[] = {
            {"pnTitle", {0, 0, 428, 41}, false, true, false},
            {"Panel7", {336, 1, 91, 39}, true, false, false},
            {"pnVersion", {0, 0, 91, 18}, false, false, false},
            {"pnCompany", {0, 18, 91, 21}, false, false, false},
            {"Panel2", {0, 41, 428, 262}, false, true, true},
            {"Panel3", {340, 1, 87, 260}, true, false, true},
            {"btInsert", {6, 4, 75, 25}, false, false, false},
            {"btDelete", {6, 32, 75, 25}, false, false, false},
            {"btSelectAll", {6, 60, 75, 25}, false, false, false},
            {"btClearAll", {6, 88, 75, 25}, false, false, false},
            {"btWakeUp", {6, 116, 75, 49}, false, false, false},
            {"btHelp", {6, 176, 75, 25}, false, false, false},
            {"Panel4", {1, 1, 339, 260}, false, true, true},
            {"Panel5", {1, 1, 337, 64}, false, true, false},
            {"Label1", {12, 8, 53, 16}, false, false, false},
            {"edHost", {72, 4, 105, 24}, false, false, false},
            {"Label2", {212, 8, 33, 16}, false, false, false},
            {"edMac", {12, 32, 165, 24}, false, false, false},
            {"edName", {184, 32, 101, 24}, false, false, false},
            {"Panel6", {1, 65, 337, 194}, false, true, true},
            {"lbMac", {5, 5, 327, 184}, false, true, true},
        };
        for (const auto& c : controls) {
            QTest::addRow("%s", c.name) << base << QString::fromLatin1(c.name) << c.atBase;
            // For Panel3, {340, 1, 87, 260} becomes {512, 1, 87, 357}: 172 further right and 97
            // higher. For lbMac, 327 x 184 becomes 499 x 281 with its corner unmoved.
            QRect grown = c.atBase;
            if (c.right)
                grown.translate(big.width() - base.width(), 0);
            if (c.fillsX)
                grown.setWidth(grown.width() + big.width() - base.width());
            if (c.fillsY)
                grown.setHeight(grown.height() + big.height() - base.height());
            QTest::addRow("%s, resized", c.name) << big << QString::fromLatin1(c.name) << grown;
        }
    }

    void layout()
    {
        QFETCH(QSize, client);
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        w->resize(client);
        // The window system may carry out a resize later than the call, so the comparison is
        // retried until it holds or times out. The layout is compared only after that.
        QTRY_COMPARE(w->size(), client);
        // Controls are found by object name, so renaming one breaks its rows. A name that is not
        // found gives null, and the check stops the test before it is used.
        QWidget* control = w->findChild<QWidget*>(name);
        QVERIFY(control);
        QTRY_COMPARE(control->geometry(), rect);
    }

    void windowFrameAndFonts()
    {
        MainWindowFixture w(loopbackSettings());
        // The size is already right before the window is shown, so it does not depend on the
        // window system.
        QCOMPARE(w->size(), QSize(428, 303));
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Sizes are checked in pixels because the layout rectangles are in pixels too; a point
        // size would grow with the screen's resolution.
        QCOMPARE(w.find<Panel>("pnTitle")->font().pixelSize(), 24);
        QCOMPARE(w.find<Panel>("pnTitle")->palette().color(QPalette::Window), QColor(0, 128, 0));
        QCOMPARE(w.find<Panel>("pnVersion")->palette().color(QPalette::WindowText),
                 QColor(255, 255, 255));
        QVERIFY(!w.find<Panel>("Panel7")->hasBevel());
        QVERIFY(w.find<Panel>("Panel6")->hasBevel());
        QCOMPARE(w.lbMac()->font().pixelSize(), 13);
        const QFontMetrics list(w.lbMac()->font());
        // Equal widths for the narrowest and the widest letter prove that the font really in use
        // is fixed-pitch, whatever family the system provides.
        QCOMPARE(list.horizontalAdvance(QLatin1Char('i')),
                 list.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(w.btInsert()->text(), QStringLiteral("新增清單"));
        QCOMPARE(w.btWakeUp()->text(), QStringLiteral("選取喚醒"));
        QCOMPARE(w.find<QLabel>("Label1")->text(), QStringLiteral("廣播IP："));
        QCOMPARE(w.find<QLabel>("Label2")->text(), QStringLiteral("命名"));
        // Without this attribute an input method cannot compose text in the MAC box.
        QVERIFY(!w.edMac()->testAttribute(Qt::WA_InputMethodEnabled));
        // In a Qt dialog, Enter in a text box presses an auto-default button. With that switched
        // off on every button, Enter does only what the boxes handle themselves.
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            QVERIFY(!b->autoDefault());
            QVERIFY(!b->isDefault());
        }
    }

    // ---- keyboard ----

    void tabOrderStartsAtTheWakeButton()
    {
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        // Focus arrives only when the window is activated, hence the retry. The cast is needed
        // because QCOMPARE wants both sides to have the same type.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btWakeUp()));
        QStringList visited;
        for (int i = 0; i < 10; ++i) {
            // Sent to whichever widget has the focus now, so each press carries on from where the
            // last one ended. The tenth press has to return to the wake button, which proves that
            // the chain is closed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        const QStringList order =
            QStringLiteral("btClearAll btSelectAll btDelete btInsert btHelp edHost "
                           "edMac edName lbMac btWakeUp")
                .split(QLatin1Char(' '));
        QCOMPARE(visited, order);
    }

    // Enter in the MAC and name boxes adds (see tst_windowkeys); in the host
    // box it does nothing, nor does Esc in any box.
    void enterInTheHostBoxAndEscDoNothing()
    {
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        QVERIFY(w.show());
        // A valid MAC is waiting in the box and the one machine is ticked. If Enter did add or
        // wake, the entry count, the box history or the receiver would show it.
        w.edMac()->setText(QStringLiteral("0123456789AA"));
        w.edHost()->setFocus();
        QTest::keyClick(w.edHost(), Qt::Key_Return);
        // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
        // tried.
        QTest::keyClick(w.edHost(), Qt::Key_Enter);
        for (QLineEdit* edit : {w.edHost(), w.edMac(), w.edName()}) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Escape);
        }
        QCOMPARE(w.machines().entryCount(), 1);
        QVERIFY(MessageBoxes::history().isEmpty());
        QVERIFY(receiver->take().isEmpty());
        // Esc closes an ordinary Qt dialog, so the window still being visible is part of what is
        // tested.
        QVERIFY(w->isVisible());
    }

    void macBoxShowsUpperCase()
    {
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        w.edMac()->setFocus();
        QTest::keyClicks(w.edMac(), QStringLiteral("00e0ab"));
        QCOMPARE(w.edMac()->text(), QStringLiteral("00E0AB"));
        // Typing in the middle tests the cursor: "f" at position 2 of "00E0AB" gives "00FE0AB"
        // with the cursor at 3. If the text were simply set again in upper case, the cursor would
        // jump to the end and the next letter would land there.
        w.edMac()->setCursorPosition(2);
        QTest::keyClicks(w.edMac(), QStringLiteral("f"));
        QCOMPARE(w.edMac()->text(), QStringLiteral("00FE0AB"));
        QCOMPARE(w.edMac()->cursorPosition(), 3);
        // Only the ASCII letters change.
        replaceText(w.edMac(), QStringLiteral("ä-x"));
        QCOMPARE(w.edMac()->text(), QStringLiteral("ä-X"));
        // The session holds the box text in the system's 8-bit encoding and is up to date without
        // any button being pressed.
        QCOMPARE(w.session().savedWindow().macText, QStringLiteral("ä-X").toLocal8Bit());
    }

    // ---- adding ----

    void addRefusesBadMacTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString length = QStringLiteral("MAC位址資料長度錯誤！");
        const QString content = QStringLiteral("MAC位址資料內容錯誤！");
        QTest::newRow("empty") << QString() << length;
        QTest::newRow("with separators") << QStringLiteral("01-23-45-67-89-AA") << length;
        // The command line takes these; the box keeps the first program's rule.
        QTest::newRow("with colons") << QStringLiteral("01:23:45:67:89:AA") << length;
        QTest::newRow("dotted") << QStringLiteral("0123.4567.89AA") << length;
        QTest::newRow("eleven") << QStringLiteral("0123456789A") << length;
        QTest::newRow("thirteen") << QStringLiteral("0123456789AAB") << length;
        // This text and the next are exactly twelve characters long, so they pass the length check
        // and fail on the one character that is no hex digit.
        QTest::newRow("one letter no digit") << QStringLiteral("0123456789AG") << content;
        QTest::newRow("blank inside") << QStringLiteral("01234 6789AA") << content;
        // A double-byte character in UTF-8 and Big5; a single-byte code page
        // (1252) best-fits it to the digit 1, and then it is no bad MAC text.
        if (QStringLiteral("１").toLocal8Bit().size() > 1)
            QTest::newRow("full-width digit") << QStringLiteral("0123456789A１") << length;
    }

    void addRefusesBadMacTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server"}));
        QVERIFY(w.show());
        replaceText(w.edMac(), typed);
        click(w.btInsert());
        QCOMPARE(entries(w.machines()), Bytes{"001A2B3C4D5E=Server"});
        const QList<MessageBoxes::Record> shown = MessageBoxes::history();
        // Exactly one box must appear, and the list above must be unchanged. A second box would
        // mean that adding went on after the refusal.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Kind::Message);
        QCOMPARE(shown[0].caption, QStringLiteral("Arvale"));
        QCOMPARE(shown[0].text, message);
    }

    void addAppendsLastUncheckedUnselected()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"001A2B3C4D5E=1"}));
        QVERIFY(w.show());
        // Selecting a row fills both boxes, so this has to come before the new texts are typed. It
        // also provides a selection that adding must leave alone.
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, textPoint(w.lbMac(), 1));
        QCOMPARE(w.machines().selectedEntry(), 1);
        replaceText(w.edMac(), QStringLiteral("0123456789ab"));
        replaceText(w.edName(), QStringLiteral("Lab = 3 "));
        click(w.btInsert());
        replaceText(w.edName(), QString());
        click(w.btInsert());
        // The name "Lab = 3 " keeps its own '=' and its trailing blank, since only the first '='
        // separates the MAC from the name. An empty name is allowed and leaves the '=' in place,
        // and a MAC already in the list is accepted again.
        const Bytes added{"0123456789AB=Lab = 3 ", "0123456789AB="};
        QCOMPARE(entries(w.machines()), kThree + added);
        QCOMPARE(w.machines().isEntryChecked(3), false);
        QCOMPARE(w.machines().isEntryChecked(4), false);
        QCOMPARE(w.machines().selectedEntry(), 1);
        // Adding does not clear the MAC box, which is why the second click could add the same MAC
        // without retyping it.
        QCOMPARE(w.edMac()->text(), QStringLiteral("0123456789AB"));
        QVERIFY(MessageBoxes::history().isEmpty());
        // Nothing reaches the file before the end.
        QCOMPARE(w.readSettings(), loopbackSettings(kThree, {"001A2B3C4D5E=1"}));
    }

    void sameMacTwiceWakesTwice()
    {
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        replaceText(w.edMac(), QStringLiteral("0123456789AA"));
        click(w.btInsert());
        click(w.btInsert());
        click(w.btSelectAll());
        // The answer must be set before the click, because the confirmation is asked and answered
        // while the click is still being handled.
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QCOMPARE(texts(MessageBoxes::history()),
                 QStringList({QStringLiteral("共有 2 台電腦要喚醒？"),
                              QStringLiteral("已經傳送 2 台電腦喚醒訊息！")}));
        // Duplicates are not merged: two entries with one MAC count as two machines and send two
        // equal packets.
        QCOMPARE(receiver->take(), Bytes(2, magicPacketFor("0123456789AA")));
    }

    // ---- deleting ----

    void deleteWithoutSelectionDoesNothing()
    {
        const QByteArray settings = loopbackSettings(kThree, {"001A2B3C4D5E=1"});
        MainWindowFixture w(settings);
        QVERIFY(w.show());
        // Nothing is selected after start-up, so this click has no entry to work on and has to
        // change neither list nor file.
        click(w.btDelete());
        QCOMPARE(entries(w.machines()), kThree);
        QVERIFY(MessageBoxes::history().isEmpty());
        QCOMPARE(w.readSettings(), settings);
    }

    void deleteRemovesTheEntryAndItsKeysAtOnce()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"001A2B3C4D5E=1", "00E0AB123456=1"}));
        QVERIFY(w.show());
        replaceText(w.edName(), QStringLiteral("kept"));
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, textPoint(w.lbMac(), 1));
        // The click on the row replaced the name typed before it with "Lab 2", so it is typed once
        // more. The name then differs from the deleted entry and shows whether deleting touches
        // the boxes.
        replaceText(w.edName(), QStringLiteral("kept"));
        click(w.btDelete());
        QCOMPARE(entries(w.machines()), Bytes({kThree[0], kThree[2]}));
        QCOMPARE(w.machines().isEntryChecked(0), true);
        // Row 1 is now the former row 2. It was never ticked, so the mark of the deleted entry
        // must not have passed to it.
        QCOMPARE(w.machines().isEntryChecked(1), false);
        QCOMPARE(w.edMac()->text(), QStringLiteral("00E0AB123456"));
        QCOMPARE(w.edName()->text(), QStringLiteral("kept"));
        // Unlike adding, deleting changes the file while the window is still open. The entry's key
        // goes from [MacList] and from [CheckList], and nothing else is written: the name "kept"
        // is not in the file.
        QCOMPARE(w.readSettings(), loopbackSettings({kThree[0], kThree[2]}, {"001A2B3C4D5E=1"}));
        QVERIFY(MessageBoxes::history().isEmpty());
    }

    // ---- waking ----

    void wakeWithNothingTicked_data()
    {
        QTest::addColumn<Bytes>("macList");
        QTest::newRow("empty list") << Bytes{};
        QTest::newRow("none ticked") << kThree;
    }

    void wakeWithNothingTicked()
    {
        QFETCH(Bytes, macList);
        MainWindowFixture w(loopbackSettings(macList));
        QVERIFY(w.show());
        // No question is expected here. Should one be asked by mistake, Yes would let the wake go
        // ahead, and the box history would reveal it.
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QCOMPARE(texts(MessageBoxes::history()), QStringList{QStringLiteral("未選取任何電腦！")});
        QCOMPARE(MessageBoxes::history()[0].kind, Kind::Message);
        QVERIFY(receiver->take().isEmpty());
    }

    void wakeAnswers_data()
    {
        QTest::addColumn<MessageBoxes::Answer>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("yes") << MessageBoxes::Yes << true;
        QTest::newRow("no") << MessageBoxes::No << false;
        // Closing the question without choosing counts as a refusal, just like No.
        QTest::newRow("closed") << MessageBoxes::Cancel << false;
    }

    void wakeAnswers()
    {
        QFETCH(MessageBoxes::Answer, answer);
        QFETCH(bool, sent);
        // Of the four entries the second is marked =0 and the others =1, so the question must say
        // 3 and the packets must skip the second while keeping list order.
        const Bytes four = kThree + Bytes{"0A0B0C0D0E0F=Last"};
        MainWindowFixture w(loopbackSettings(
            four, {"001A2B3C4D5E=1", "00E0AB123456=0", "A0B1C2D3E4F5=1", "0A0B0C0D0E0F=1"}));
        QVERIFY(w.show());
        MessageBoxes::setNextAnswer(answer);
        click(w.btWakeUp());
        const QList<MessageBoxes::Record> shown = MessageBoxes::history();
        // The question is always there; the report of what was sent follows only after Yes.
        QCOMPARE(shown.size(), sent ? 2 : 1);
        QCOMPARE(shown[0].kind, Kind::Confirmation);
        QCOMPARE(shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].text, QStringLiteral("共有 3 台電腦要喚醒？"));
        if (sent) {
            QCOMPARE(shown[1].kind, Kind::Message);
            QCOMPARE(shown[1].text, QStringLiteral("已經傳送 3 台電腦喚醒訊息！"));
            QCOMPARE(receiver->take(),
                     Bytes({magicPacketFor("001A2B3C4D5E"), magicPacketFor("A0B1C2D3E4F5"),
                            magicPacketFor("0A0B0C0D0E0F")}));
        } else {
            QVERIFY(receiver->take().isEmpty());
        }
    }

    void wakeErrorIsShownAndTheWindowGoesOn()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"001A2B3C4D5E=1"}));
        QVERIFY(w.show());
        // The empty host is noticed only after the confirmation, so the error box takes the second
        // place in the history, where the success report would be.
        replaceText(w.edHost(), QString());
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QList<MessageBoxes::Record> shown = MessageBoxes::history();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, Kind::Error);
        QCOMPARE(shown[1].caption, QStringLiteral("Arvale"));
        QCOMPARE(shown[1].text, QStringLiteral("Null Remote Address."));
        QVERIFY(receiver->take().isEmpty());

        // The same window, a good host: it works as before.
        MessageBoxes::clearHistory();
        replaceText(w.edHost(), QStringLiteral("127.0.0.1"));
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        // QList::value() gives an empty string when there is no second box, so a missing report
        // fails the comparison instead of reading beyond the list.
        QCOMPARE(texts(MessageBoxes::history()).value(1),
                 QStringLiteral("已經傳送 1 台電腦喚醒訊息！"));
        QCOMPARE(receiver->take(), Bytes{magicPacketFor("001A2B3C4D5E")});
    }

    // ---- the list ----

    void doubleClickInvertsOnce_data()
    {
        QTest::addColumn<bool>("onBox");
        QTest::addColumn<bool>("checkedBefore");
        QTest::newRow("text, unticked") << false << false;
        QTest::newRow("text, ticked") << false << true;
        QTest::newRow("check box, unticked") << true << false;
        QTest::newRow("check box, ticked") << true << true;
    }

    // A double click holds two presses, and a press on the check box can toggle it by itself.
    // Whether on the box or on the text, the mark must end up inverted exactly once.
    void doubleClickInvertsOnce()
    {
        QFETCH(bool, onBox);
        QFETCH(bool, checkedBefore);
        // For the unticked case the check list holds the key "x", which matches no machine, so no
        // entry starts ticked.
        MainWindowFixture w(loopbackSettings(kThree, {checkedBefore ? "A0B1C2D3E4F5=1" : "x=0"}));
        QVERIFY(w.show());
        const QPoint at = onBox ? w.lbMac()->checkBoxRect(2).center() : textPoint(w.lbMac(), 2);
        doubleClick(w.lbMac()->viewport(), at);
        QCOMPARE(w.machines().isEntryChecked(2), !checkedBefore);
        // The total shows that the other rows were not touched: one tick if the row was unticked
        // before, none if it was ticked.
        QCOMPARE(w.machines().countCheckedEntries(), checkedBefore ? 0 : 1);
        QCOMPARE(w.edMac()->text(), QStringLiteral("A0B1C2D3E4F5"));
        QVERIFY(MessageBoxes::history().isEmpty());
    }

    void doubleClickOnEmptySpaceWithNothingSelected()
    {
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        // 40 pixels beneath the last of the three rows, so the point belongs to no entry.
        const QPoint below(40, w.lbMac()->visualRect(w.machines().index(2)).bottom() + 40);
        doubleClick(w.lbMac()->viewport(), below);
        QCOMPARE(w.machines().countCheckedEntries(), 0);
        QCOMPARE(w.machines().selectedEntry(), -1);
        QVERIFY(MessageBoxes::history().isEmpty());
    }

    void selectingFillsTheBoxes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::newRow("mouse") << QStringLiteral("mouse") << 1;
        QTest::newRow("arrow key") << QStringLiteral("down") << 1;
        QTest::newRow("type-ahead") << QStringLiteral("a0b") << 2;
        QTest::newRow("check box") << QStringLiteral("box") << 2;
    }

    void selectingFillsTheBoxes()
    {
        QFETCH(QString, how);
        QFETCH(int, row);
        // The names are chosen for splitting: "a=b" contains a further '=', and the last name is
        // empty.
        const Bytes list{"001A2B3C4D5E=Server", "00E0AB123456=a=b", "A0B1C2D3E4F5="};
        MainWindowFixture w(loopbackSettings(list));
        QVERIFY(w.show());
        w.lbMac()->setFocus();
        MachineListView* view = w.lbMac();
        if (how == QLatin1String("mouse")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(view, row));
        } else if (how == QLatin1String("down")) {
            // The first click makes row 0 current, so that one press of Down leads to row 1.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(view, 0));
            QTest::keyClick(view, Qt::Key_Down);
        } else if (how == QLatin1String("box")) {
            // A click on the box selects its row as well as ticking it; both are checked.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->checkBoxRect(row).center());
            QCOMPARE(w.machines().isEntryChecked(row), true);
        } else {
            // Ten minutes in milliseconds, so a slow machine cannot end the search between two
            // letters. The data row's own text, "a0b", is typed and has to find the entry starting
            // with "A0B" despite its lower case.
            view->setTypeAheadInterval(600000);
            QTest::keyClicks(view, how);
        }
        QCOMPARE(w.machines().selectedEntry(), row);
        QCOMPARE(w.session().savedWindow().macText, macPartOfRow(list, row));
        // Twelve digits and the '=' come before the name: "00E0AB123456=a=b" from byte 13 is
        // "a=b".
        QCOMPARE(w.session().savedWindow().nameText, list[row].mid(13));
        // Editing a box afterwards leaves the entry as it was.
        QTest::keyClicks(w.edName(), QStringLiteral("x"));
        QCOMPARE(w.machines().entry(row).text(), list[row]);
    }

    void spaceAndTickAllUntickAll()
    {
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        w.lbMac()->setFocus();
        // Space without a selected row must do nothing; after the click below, the same key ticks
        // that row.
        QTest::keyClick(w.lbMac(), Qt::Key_Space);
        QCOMPARE(w.machines().countCheckedEntries(), 0);
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, textPoint(w.lbMac(), 1));
        QTest::keyClick(w.lbMac(), Qt::Key_Space);
        QCOMPARE(w.machines().isEntryChecked(1), true);
        click(w.btSelectAll());
        QCOMPARE(w.machines().countCheckedEntries(), 3);
        click(w.btClearAll());
        QCOMPARE(w.machines().countCheckedEntries(), 0);
        QVERIFY(MessageBoxes::history().isEmpty());
    }

    void tickAllOnAnEmptyList()
    {
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        click(w.btSelectAll());
        click(w.btClearAll());
        QCOMPARE(w.machines().entryCount(), 0);
        QVERIFY(MessageBoxes::history().isEmpty());
    }

    // ---- bad input ----

    void hostilePastesLeaveTheWindowWorking_data()
    {
        QTest::addColumn<QString>("pasted");
        QString controls;
        // Starts at 1 and so leaves out the null character; tab, carriage return and line feed are
        // among the rest.
        for (char16_t c = 1; c < 32; ++c)
            controls += QChar(c);
        QTest::newRow("100,000 characters") << QString(100000, QLatin1Char('7'));
        QTest::newRow("control characters") << controls;
        QTest::newRow("lone surrogates and non-characters")
            << (QString(QChar(0xD800)) + QChar(0xFFFF) + QChar(0xDC00) + QChar(0xFFFE));
    }

    void hostilePastesLeaveTheWindowWorking()
    {
        QFETCH(QString, pasted);
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        QVERIFY(w.show());
        QApplication::clipboard()->setText(pasted);
        // Both boxes get the pasted text, but only the MAC is replaced later. The name box still
        // holds what it kept of the paste when the entry is added, so that text goes into the list
        // and the file.
        for (QLineEdit* edit : {w.edMac(), w.edName()}) {
            edit->setFocus();
            edit->selectAll();
            edit->paste();
        }
        click(w.btInsert());
        // The pasted MAC has to be refused with one message, whatever the text was.
        QCOMPARE(MessageBoxes::history().size(), 1);
        QCOMPARE(MessageBoxes::history()[0].kind, Kind::Message);
        replaceText(w.edMac(), QStringLiteral("0123456789AA"));
        click(w.btInsert());
        QCOMPARE(w.machines().entryCount(), 2);
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QCOMPARE(receiver->take(), Bytes{magicPacketFor("001A2B3C4D5E")});
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        // The file keeps its shape and reads back: same entries, same marks.
        const QByteArray saved = w.readSettings();
        QVERIFY(saved.startsWith("[Last]\r\nHost=127.0.0.1\r\n"));
        // [Last] opens the file, so only the two sections after it follow a line end.
        QCOMPARE(saved.count("\r\n["), 2);
        // [Last] with five keys, two sections of two keys: no box added a line.
        QCOMPARE(saved.count("\r\n"), 12);
        // With equal counts for '\n', '\r' and the pair, there is no lone line feed or carriage
        // return from the pasted text.
        QCOMPARE(saved.count('\n'), 12);
        QCOMPARE(saved.count('\r'), 12);
        MainWindowFixture again(saved);
        QCOMPARE(again.machines().entryCount(), 2);
        QCOMPARE(again.machines().entry(0).text(), QByteArray("001A2B3C4D5E=Server"));
        // Only the beginning is compared, since how much of the pasted name survives depends on
        // the box.
        QVERIFY(again.machines().entry(1).text().startsWith("0123456789AA="));
        QCOMPARE(again.machines().countCheckedEntries(), 1);
        QCOMPARE(again.session().savedWindow().hostText, QByteArray("127.0.0.1"));
    }

    void bytesTheLocaleCannotReadGoBackUnchanged()
    {
        // The length is given explicitly, so the array holds exactly these four bytes. They are
        // not valid UTF-8; decoding them in such a locale and encoding them again would not give
        // them back.
        const QByteArray odd("\xff\xfe\xa4\xa4", 4);
        const QByteArray settings =
            loopbackSettings({"001A2B3C4D5E=" + odd}, {"001A2B3C4D5E=1"}, "Name=" + odd + "\r\n");
        MainWindowFixture w(settings);
        QVERIFY(w.show());
        QCOMPARE(w.machines().entry(0).text(), "001A2B3C4D5E=" + odd);
        // The session must return the bytes as they were read, not the box's text encoded again.
        // The same must hold after the click below, which fills the name box from the entry.
        QCOMPARE(w.session().savedWindow().nameText, odd);
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, textPoint(w.lbMac(), 0));
        QCOMPARE(w.session().savedWindow().nameText, odd);
        w.destroy();
        const QByteArray saved = w.readSettings();
        QVERIFY(saved.contains("\r\nName=" + odd + "\r\n"));
        QVERIFY(saved.contains("\r\n001A2B3C4D5E=" + odd + "\r\n"));
    }

    // Names in the system's 8-bit code page show as that code page reads
    // them and go back byte for byte. With code page 950 (Wine under a
    // zh_TW locale, which scripts/windows.sh runs once) Big5 names, trailing
    // backslashes and all, show as the Chinese they are.
    void namesInTheAnsiCodePage()
    {
        const QByteArray machineRoom("\xBE\xF7\xBE\xB9\xAB\xC7");
        // Both characters end in the byte 0x5C, which alone is a backslash. Code that handled the
        // name byte by byte as an escape or path would damage it.
        const QByteArray backslashes("\xB3\\\xA5\\");
        const Bytes list{"001A2B3C4D5E=" + machineRoom, "00E0AB123456=" + backslashes};
        MainWindowFixture w(loopbackSettings(list, {"001A2B3C4D5E=1"}));
        QVERIFY(w.show());
        const QString first = w.machines().index(0).data(Qt::DisplayRole).toString();
        const QString second = w.machines().index(1).data(Qt::DisplayRole).toString();
        // Compared with Qt's own decoding of the same bytes, so the test holds in any locale and
        // not just under code page 950.
        QCOMPARE(first, QString::fromLocal8Bit(list[0]));
        QCOMPARE(second, QString::fromLocal8Bit(list[1]));
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, textPoint(w.lbMac(), 1));
        QCOMPARE(w.edName()->text(), QString::fromLocal8Bit(backslashes));
        QCOMPARE(w.session().savedWindow().nameText, backslashes);
#ifdef Q_OS_WIN
        // A run that is meant for one code page names it in this variable. If the process then has
        // another, the test fails instead of quietly leaving out the check below.
        const QString codePage = qEnvironmentVariable("ARVALE_EXPECT_ACP");
        if (!codePage.isEmpty())
            QCOMPARE(QString::number(GetACP()), codePage);
        if (GetACP() == 950) {
            QCOMPARE(first, QString::fromUtf16(u"001A2B3C4D5E=\u6A5F\u5668\u5BA4"));
            QCOMPARE(w.edName()->text(), QString::fromUtf16(u"\u8A31\u529F"));
        }
#endif
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        const QByteArray saved = w.readSettings();
        QVERIFY(saved.contains("\r\n[MacList]\r\n" + list[0] + "\r\n" + list[1] + "\r\n"));
        QVERIFY(saved.contains("\r\nName=" + backslashes + "\r\n"));
    }

    void aHundredThousandEntries()
    {
        Bytes macList;
        Bytes checkList;
        const int count = 100000;
        macList.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Converting to hex loses the leading zeros, so they are filled up to twelve digits: i
            // = 1 gives "1000000001" and then "001000000001"; i = 99999 gives "00100001869F".
            const QByteArray mac =
                QByteArray::number(0x001000000000LL + i, 16).toUpper().rightJustified(12, '0');
            macList << mac + "=pc " + QByteArray::number(i);
            // Every odd row is ticked, half of all. Even rows get no key at all, yet the saved
            // file must have one for every machine.
            if (i % 2)
                checkList << mac + "=1";
        }
        MainWindowFixture w(loopbackSettings(macList, checkList));
        QVERIFY(w.show());
        QCOMPARE(w.machines().entryCount(), count);
        QCOMPARE(w.machines().countCheckedEntries(), count / 2);
        click(w.btSelectAll());
        QCOMPARE(w.machines().countCheckedEntries(), count);
        w.lbMac()->setFocus();
        QTest::keyClick(w.lbMac(), Qt::Key_End);
        QCOMPARE(w.machines().selectedEntry(), count - 1);
        QCOMPARE(w.lbMac()->verticalScrollBar()->value(),
                 w.lbMac()->verticalScrollBar()->maximum());
        // Without a scroll range the comparison above would hold with both values at zero.
        QVERIFY(w.lbMac()->verticalScrollBar()->maximum() > 0);
        // The select-all button had ticked the last row, so Space removes exactly one mark.
        QTest::keyClick(w.lbMac(), Qt::Key_Space);
        QCOMPARE(w.machines().countCheckedEntries(), count - 1);
        QVERIFY(w->close());
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        const QByteArray saved = w.readSettings();
        const QList<QByteArray> lines = saved.split('\n');
        // [Last] and five keys, [MacList] and its keys, [CheckList] and its keys.
        QCOMPARE(lines.size(), 1 + 6 + 1 + count + 1 + count);
        QVERIFY(saved.contains("\r\n" + macList.last() + "\r\n"));
        QCOMPARE(saved.count("=1\r\n"), count - 1);
        // The row unticked last is written as =0, not left out.
        QVERIFY(saved.contains("\r\n" + macPartOfRow(macList, count - 1) + "=0\r\n"));
    }

private:
    // Takes the MAC by its fixed length of twelve bytes without looking for '=', which fits the
    // entries the tests build. The row has to be within the list.
    static QByteArray macPartOfRow(const Bytes& list, int row)
    {
        return list[row].left(12);
    }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The include after it is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
