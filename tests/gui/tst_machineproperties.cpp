// A machine's own target through the list's context menu and its dialog, in
// the real window; the settings file read back.
#include "MainWindowFixture.h"
#include "ModalAnswers.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"
#include "gui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using Bytes = QList<QByteArray>;

namespace {

// Two machines with no ticks given. Row 0 is Server and row 1 is Lab 2; the tests mostly edit one
// and check that the other stays as it was.
const Bytes kTwo{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"};

// Ends the last line too, so the result can be appended to a settings text as further sections, or
// compared with the end of a saved file.
QByteArray crlf(const Bytes& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A point on the row's text, 40 pixels right of the check box, so that a click selects the row
// without ticking it.
QPoint rowPoint(MachineListView* view, int row)
{
    const QRect box = view->checkBoxRect(row);
    return QPoint(box.right() + 40, box.center().y());
}

// Hidden menus may stay behind as children of the window, so the name is not enough and the
// visible one is taken. Null means no menu is open.
QMenu* shownMenu(const MainWindowFixture& w)
{
    for (QMenu* menu : w->findChildren<QMenu*>(QStringLiteral("pmList"))) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

// Passes a null menu on as a null item, so the caller's QVERIFY reports it.
QAction* propertiesItem(QMenu* menu)
{
    return menu ? menu->findChild<QAction*>(QStringLiteral("miProperties")) : nullptr;
}

// Null means the dialog is closed, which is how the tests tell an accepted OK from a refused one.
// A closed dialog is still found by name, since one object serves every opening; hence the check
// for visibility.
MachinePropertiesDialog* shownDialog(const MainWindowFixture& w)
{
    for (auto* dialog : w->findChildren<MachinePropertiesDialog*>(QStringLiteral("fmProperties"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Finds a line edit by object name, so it does not depend on labels or layout. An unknown name
// gives null.
QLineEdit* field(MachinePropertiesDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

// Replaces three fields at once, and an empty text clears a field. The machine's IP and the groups
// are not touched. QLineEdit does not hold text from setText() to a validator, so a port such as
// 65536 gets as far as the OK.
void fill(MachinePropertiesDialog* dialog, const QString& host, const QString& port,
          const QString& password)
{
    field(dialog, "edHost")->setText(host);
    field(dialog, "edPort")->setText(port);
    field(dialog, "edPassword")->setText(password);
}

// click() runs the button's handler before it returns, so the outcome can be checked on the next
// line.
void press(MachinePropertiesDialog* dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// The row's tip as a user reads it, and the label that shows it: a tip's
// label takes its text for markup where it looks like markup.
QString toolTipOf(const MainWindowFixture& w, int row, QWidget** shownIn = nullptr)
{
    // A tip goes after a short delay: gone before the next is asked for.
    QToolTip::hideText();
    // Waits for the old tip to go, or its text could be taken for the new one. If it stays, the
    // returned text matches no expected tip and the caller's comparison fails.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<the last tip stays>");
    // Sends the help event to the viewport directly, with the position in both local and global
    // coordinates. That asks for the tip at once, without moving the mouse and waiting.
    QWidget* viewport = w.lbMac()->viewport();
    const QPoint at = rowPoint(w.lbMac(), row);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    // A row without a target of its own shows no tip, and the callers compare that with an empty
    // string.
    if (!QToolTip::isVisible())
        return QString();
    // Qt gives no access to the tip's label, so it is looked up among the top-level widgets by its
    // object name. It is needed only where the size is measured.
    if (shownIn) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
                *shownIn = widget;
        }
    }
    // QToolTip::text() is the source text. If Qt would take it for markup, it is rendered as the
    // label does and read back plain: an escaped "&lt;b&gt;" becomes the "<b>" that the user sees.
    const QString text = QToolTip::text();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument shown;
    shown.setHtml(text);
    return shown.toPlainText();
}

} // namespace

// Each test builds the real window from a settings text, works the dialog by object names, and
// checks the session's options, the saved file or both. A restart is played by ending one window
// and building the next from the text it saved.
class TestMachineProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }
    // A tip belongs to the application and not to one window, so one left showing would reach into
    // the next test.
    void cleanup() { QToolTip::hideText(); }

    void menuOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onEntry");
        // The second column says whether an entry is meant, which is also whether the properties
        // item must be enabled.
        QTest::newRow("right click on an entry") << "mouse" << true;
        QTest::newRow("right click below the entries") << "mouse below" << false;
        QTest::newRow("Menu key") << "menu key" << true;
        QTest::newRow("Shift+F10") << "shift f10" << true;
        QTest::newRow("Menu key, nothing selected") << "menu key unselected" << false;
    }
    // Opens the menu in five ways and checks for which entry, if any, it was opened.
    void menuOpens()
    {
        QFETCH(QString, how);
        QFETCH(bool, onEntry);
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        MachineListView* list = w.lbMac();
        // Selects row 1 while the mouse case points at row 0, so the two answers differ and the
        // test shows which one the menu used. The last table row leaves out this click to have
        // nothing selected.
        if (how != QLatin1String("menu key unselected"))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, 1));
        list->setFocus();
        // Covers both mouse rows. The second takes a point 2 pixels above the viewport's lower
        // edge, which is below the two entries.
        if (how.startsWith(QLatin1String("mouse"))) {
            const QPoint at = how == QLatin1String("mouse")
                                  ? rowPoint(list, 0)
                                  : QPoint(10, list->viewport()->height() - 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        } else if (how == QLatin1String("shift f10")) {
            // The key rows go to the list itself, which has the focus, and leave it to Qt to turn
            // the key into a context menu request.
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QTest::keyClick(list, Qt::Key_Menu);
        }
        QMenu* menu = shownMenu(w);
        QVERIFY(menu);
        QAction* item = propertiesItem(menu);
        QVERIFY(item);
        // Where there is no entry the item is still in the menu but disabled.
        QCOMPARE(item->isEnabled(), onEntry);
        if (onEntry) {
            // Triggering must not block: the dialog is looked up right afterwards, while it is
            // open.
            item->trigger();
            menu->close();
            MachinePropertiesDialog* dialog = shownDialog(w);
            QVERIFY(dialog);
            // The entry the menu was asked on: the one under the mouse, else the selected one.
            const int row = how == QLatin1String("mouse") ? 0 : 1;
            QCOMPARE(field(dialog, "edMac")->text(),
                     QString::fromLatin1(w.machines().entry(row).mac));
            QCOMPARE(field(dialog, "edName")->text(),
                     QString::fromLatin1(w.machines().entry(row).name));
            // In this echo mode the characters can be read while they are typed and are masked
            // otherwise, so a stored password does not show when the dialog opens.
            QCOMPARE(field(dialog, "edPassword")->echoMode(), QLineEdit::PasswordEchoOnEdit);
            press(dialog, QDialogButtonBox::Cancel);
        } else {
            menu->close();
        }
        // The window and the list are as they were.
        QCOMPARE(w.machines().entryCount(), 2);
    }

    // Set, change and clear one machine's target; each state survives a restart.
    void setChangeAndClear()
    {
        // The text saved by one window starts the next, through the stages set, change and clear.
        // Each window has a block of its own so that it is gone before the next one is built.
        const QByteArray start = loopbackSettings(kTwo);
        QByteArray saved;
        {
            MainWindowFixture w(start);
            QVERIFY(w.show());
            // With nothing set for the machine there is no tip; the same check comes back at the
            // end, after the fields are cleared.
            QCOMPARE(toolTipOf(w, 1), QString());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QVERIFY(field(dialog, "edHost")->text().isEmpty());
            fill(dialog, QStringLiteral("127.0.0.2"), QStringLiteral("9"),
                 QStringLiteral("A1:B2:C3:D4:E5:F6"));
            press(dialog, QDialogButtonBox::Ok);
            QVERIFY(!shownDialog(w));
            // A reference into the session, so what an OK stores later can be read through it, but
            // not after the window has ended.
            const MachineOptions& options = w.session().machineOptions();
            QCOMPARE(options.value(MachineOption::WakeHost, "00E0AB123456"),
                     QByteArray("127.0.0.2"));
            QCOMPARE(options.value(MachineOption::Port, "00E0AB123456"), QByteArray("9"));
            QCOMPARE(options.value(MachineOption::Password, "00E0AB123456"),
                     QByteArray("A1:B2:C3:D4:E5:F6"));
            // A null value means the machine has no such option: the OK for row 1 must store
            // nothing for row 0.
            QVERIFY(options.value(MachineOption::WakeHost, "001A2B3C4D5E").isNull());
            // The target shows; the password itself never does.
            const QString tip = toolTipOf(w, 1);
            QVERIFY2(tip.contains(QLatin1String("127.0.0.2:9")), qPrintable(tip));
            // A1 begins the password and appears nowhere in the host or port, so finding it would
            // mean that the password leaked into the tip.
            QVERIFY(!tip.contains(QLatin1String("A1")));
            QCOMPARE(toolTipOf(w, 0), QString());
            // Ends the window before the file is read, so what is read includes the save at the
            // end. 0 is the expected exit result.
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        // Compared as one run of bytes, so the sections must stand directly after each other in
        // this order.
        QVERIFY2(saved.contains(
                     crlf({"[HostList]", "00E0AB123456=127.0.0.2", "[PortList]", "00E0AB123456=9",
                           "[PasswordList]", "00E0AB123456=A1:B2:C3:D4:E5:F6"})),
                 saved.constData());
        {
            MainWindowFixture w(saved);
            QVERIFY(w.show());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QCOMPARE(field(dialog, "edHost")->text(), QStringLiteral("127.0.0.2"));
            QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("9"));
            QCOMPARE(field(dialog, "edPassword")->text(), QStringLiteral("A1:B2:C3:D4:E5:F6"));
            // The broadcast address stays, the port changes, the password goes.
            fill(dialog, QStringLiteral("127.0.0.2"), QStringLiteral("7"), QString());
            press(dialog, QDialogButtonBox::Ok);
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        // The password's line is gone but its heading stays, with nothing under it.
        QVERIFY2(saved.contains(crlf({"[HostList]", "00E0AB123456=127.0.0.2", "[PortList]",
                                      "00E0AB123456=7", "[PasswordList]"})),
                 saved.constData());
        QVERIFY(!saved.contains("A1:B2"));
        {
            MainWindowFixture w(saved);
            QVERIFY(w.show());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("7"));
            QVERIFY(field(dialog, "edPassword")->text().isEmpty());
            // Three empty fields remove the target again.
            fill(dialog, QString(), QString(), QString());
            press(dialog, QDialogButtonBox::Ok);
            QCOMPARE(toolTipOf(w, 1), QString());
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        // After the clearing only the headings remain, at the very end of the file.
        QVERIFY2(saved.endsWith(crlf({"[HostList]", "[PortList]", "[PasswordList]"})),
                 saved.constData());
        MainWindowFixture w(saved);
        // Headings without lines must read as no options at all.
        for (const MachineOption option : MachineOptions::kAll)
            QVERIFY(!w.session().machineOptions().has(option));
    }

    void cancelChangesNothing()
    {
        // A line as a person might write it: lower-case address, blanks and quotes. It has to be
        // read as port 9 for 001A2B3C4D5E, yet the file must keep its spelling.
        const QByteArray settings =
            loopbackSettings(kTwo) + crlf({"[PortList]", "001a2b3c4d5e =  \"9\" "});
        MainWindowFixture w(settings);
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(0);
        QVERIFY(dialog);
        QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("9"));
        fill(dialog, QStringLiteral("127.0.0.3"), QStringLiteral("7"), QStringLiteral("1.2.3.4"));
        // The three new texts are dropped: the session keeps port 9 and gets no host.
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(w.session().machineOptions().value(MachineOption::Port, "001A2B3C4D5E"),
                 QByteArray("9"));
        QVERIFY(
            w.session().machineOptions().value(MachineOption::WakeHost, "001A2B3C4D5E").isNull());
        // OK with nothing edited leaves the hand-written line as it is, too.
        dialog = w.openProperties(0);
        QVERIFY(dialog);
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(w.destroy(), 0);
        // Searches for the line with its odd spelling, so rewriting it as 001A2B3C4D5E=9 would
        // fail even though the value is the same.
        QVERIFY(w.readSettings().contains(crlf({"[PortList]", "001a2b3c4d5e =  \"9\" "})));
        // Saving without a host must not add an empty section for it either.
        QVERIFY(!w.readSettings().contains("[HostList]"));
    }

    // The file's read drops one pair of matching quotes; what the window's
    // add stores in quotes (the entry, the name box) still comes back with them.
    void quotedTextsComeBackWhole()
    {
        QByteArray saved;
        {
            MainWindowFixture w(loopbackSettings(kTwo));
            QVERIFY(w.show());
            // Goes through the window's own boxes and its insert button, because the quotes have
            // to pass through the same save as a user's entry.
            w.edMac()->setText(QStringLiteral("0A0B0C0D0E0F"));
            w.edName()->setText(QStringLiteral("\"Lab 3\""));
            QTest::mouseClick(w.btInsert(), Qt::LeftButton);
            QCOMPARE(w.machines().entryCount(), 3);
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        MainWindowFixture w(saved);
        QVERIFY(w.show());
        // The saved text starts a second window. If one pair of quotes were lost on the way, the
        // name would be Lab 3 without them.
        QCOMPARE(w.machines().entry(2).text(), QByteArray("0A0B0C0D0E0F=\"Lab 3\""));
        // The name box is restored as well, so its text makes the same trip.
        QCOMPARE(w.edName()->text(), QStringLiteral("\"Lab 3\""));
    }

    // Leading zeros are no digits of the number: shown, kept and typed.
    void portWithLeadingZeros()
    {
        // Six characters for the port 9, more than the five digits of 65535, so a check by length
        // would wrongly refuse it.
        MainWindowFixture w(loopbackSettings(kTwo) + crlf({"[PortList]", "00E0AB123456=000009"}));
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(1);
        QVERIFY(dialog);
        QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("000009"));
        // An OK with nothing edited must accept the text and raise no box.
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(MessageBoxes::history().isEmpty());
        QVERIFY(!shownDialog(w));
        dialog = w.openProperties(1);
        QVERIFY(dialog);
        field(dialog, "edPort")->clear();
        // Typed key by key, unlike the setText() in fill(), so the field's own limits on input
        // apply. Seven characters must get through.
        QTest::keyClicks(field(dialog, "edPort"), QStringLiteral("0000007"));
        QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("0000007"));
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(MessageBoxes::history().isEmpty());
        // Stored as typed and not shortened to 7.
        QCOMPARE(w.session().machineOptions().value(MachineOption::Port, "00E0AB123456"),
                 QByteArray("0000007"));
    }

    // One window, a user's way through it: an entry's properties, an OK
    // refused in a real box, then the other entry's. One dialog serves every
    // opening and shows the entry it was opened on; it never goes by itself.
    void everyOpeningShowsItsEntry()
    {
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        // Uses real boxes, so the refusal below runs the box's own event loop while the dialog is
        // open.
        MessageBoxes::setHeadless(false);
        // Puts the headless mode back even if a check fails and leaves the function early.
        const auto headless = qScopeGuard([] { MessageBoxes::setHeadless(true); });
        // A QPointer turns null when its object is deleted, so a dialog that went away by itself
        // would show as null instead of leaving a stale address.
        QPointer<MachinePropertiesDialog> first;
        {
            // Has to be alive when OK is pressed: the real box holds up press() until it is
            // answered.
            ModalAnswers answers;
            first = w.openProperties(1);
            QVERIFY(first);
            // Port 0 is below the allowed range of 1 to 65535, so this OK is refused and the same
            // dialog stays open for the correction.
            fill(first, QStringLiteral("127.0.0.2"), QStringLiteral("0"), QString());
            press(first, QDialogButtonBox::Ok);
            QCOMPARE(answers.boxes(), QStringList{QStringLiteral("連接埠須為 1 到 65535！")});
            QCOMPARE(shownDialog(w), first.data());
            field(first, "edPort")->setText(QStringLiteral("9"));
            press(first, QDialogButtonBox::Ok);
        }
        QVERIFY(!shownDialog(w));
        const MachineOptions& options = w.session().machineOptions();
        QCOMPARE(options.value(MachineOption::Port, "00E0AB123456"), QByteArray("9"));

        // Carries out deletions that are still waiting. Had the dialog been given to deleteLater()
        // on closing, first would become null here and the comparison below would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MachinePropertiesDialog* second = w.openProperties(0);
        QVERIFY(second);
        QCOMPARE(second, first.data());
        QCOMPARE(field(second, "edMac")->text(), QStringLiteral("001A2B3C4D5E"));
        QCOMPARE(field(second, "edName")->text(), QStringLiteral("Server"));
        // The same object held Lab 2's texts a moment ago; none may remain when it opens on
        // Server.
        for (const char* name : {"edHost", "edPort", "edPassword", "edIp"})
            QVERIFY2(field(second, name)->text().isEmpty(), name);
        press(second, QDialogButtonBox::Ok);
        // An OK with empty fields stores nothing for Server, and the host set for Lab 2 is still
        // there.
        QVERIFY(options.value(MachineOption::Port, "001A2B3C4D5E").isNull());
        QCOMPARE(options.value(MachineOption::WakeHost, "00E0AB123456"), QByteArray("127.0.0.2"));
    }

    // A text of the file shows as it is written, never as markup; the
    // password never shows. Short texts: a small screen cuts a long one.
    void toolTipIsPlainText_data()
    {
        QTest::addColumn<Bytes>("own");
        QTest::addColumn<QByteArray>("boxHost");
        QTest::addColumn<QString>("tip");
        // No port is set for the machine, and the tip then shows 80.
        QTest::newRow("markup in the host")
            << Bytes{"[HostList]", "00E0AB123456=<h1>A<img src=x>"} << QByteArray("127.0.0.1")
            << QStringLiteral("喚醒目標：<h1>A<img src=x>:80");
        QTest::newRow("markup in the port")
            << Bytes{"[PortList]", "00E0AB123456=<b>9</b>"} << QByteArray("127.0.0.1")
            << QStringLiteral("喚醒目標：127.0.0.1:<b>9</b>");
        // Here the box's host has the markup, with two blanks and an entity that must stay as they
        // are. The password adds a remark that there is one, but not its text.
        QTest::newRow("markup in the box's host, with a password")
            << Bytes{"[PasswordList]", "00E0AB123456=A1:B2:C3:D4:E5:F6"}
            << QByteArray("<u>a</u>  &amp;")
            << QStringLiteral("喚醒目標：<u>a</u>  &amp;:80（含密碼）");
    }
    // toolTipOf() returns what the label would show, so the tip passes only if the markup comes
    // out as the characters in the file.
    void toolTipIsPlainText()
    {
        QFETCH(Bytes, own);
        QFETCH(QByteArray, boxHost);
        QFETCH(QString, tip);
        // settingsText() is used because the box's host changes from row to row; the machine's own
        // sections are appended after it.
        MainWindowFixture w(settingsText(boxHost, kTwo, {}) + crlf(own));
        QVERIFY(w.show());
        QCOMPARE(toolTipOf(w, 1), tip);
    }

    // Cut in the middle, the tip fits on the screen and keeps both ends.
    void toolTipOfALongTextFits()
    {
        // The host has 2008 characters, with different ends so that both can be found in the tip.
        // The port has 1001, zeros and a final 9.
        const QByteArray host = "start" + QByteArray(2000, 'h') + "end";
        const QByteArray port = QByteArray(1000, '0') + "9";
        MainWindowFixture w(loopbackSettings(kTwo) + crlf({"[HostList]", "00E0AB123456=" + host,
                                                           "[PortList]", "00E0AB123456=" + port}));
        QVERIFY(w.show());
        QWidget* label = nullptr;
        // Asks for the label too, since the width on the screen cannot be told from the text.
        const QString tip = toolTipOf(w, 1, &label);
        QVERIFY(label);
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY2(label->width() < screen.width(), qPrintable(QString::number(label->width())));
        QVERIFY2(tip.startsWith(QStringLiteral("喚醒目標：starthhh")), qPrintable(tip));
        // The end of the host and the start of the port meet at the colon, so this one piece shows
        // that both were kept.
        QVERIFY2(tip.contains(QStringLiteral("hend:000")), qPrintable(tip));
        QVERIFY2(tip.endsWith(QStringLiteral("0009")), qPrintable(tip));
        // Character 0x2026 is the ellipsis. Two of them mean that host and port were each cut
        // once, not the tip as a whole.
        QCOMPARE(tip.count(QChar(0x2026)), 2);
    }

    void okRefusesWhatCannotBeSent_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("message");
        // A good host for the rows that test another field, so the message can come only from the
        // field meant.
        const QString host = QStringLiteral("127.0.0.2");
        const QString badPort = QStringLiteral("連接埠須為 1 到 65535！");
        const QString badPassword = QStringLiteral("密碼格式錯誤！");
        const QString badHost = QStringLiteral("廣播IP 不是位址也不是主機名稱！");
        const QString badIp = QStringLiteral("電腦IP 不是位址也不是主機名稱！");
        QTest::newRow("port 0") << host << "0"
                                << ""
                                << "" << badPort;
        // One above the highest port; together with port 0 it tests both ends of the range.
        QTest::newRow("port 65536") << host << "65536"
                                    << ""
                                    << "" << badPort;
        // Ten hex digits are 5 bytes, one short of the six that the password in
        // setChangeAndClear() has.
        QTest::newRow("password of 5 bytes") << host << ""
                                             << "A1B2C3D4E5"
                                             << "" << badPassword;
        // Six bytes, but with a dash among the colons.
        QTest::newRow("password of mixed separators") << host << "9"
                                                      << "A1:B2-C3:D4:E5:F6"
                                                      << "" << badPassword;
        QTest::newRow("host with a blank") << "office pc"
                                           << ""
                                           << ""
                                           << "" << badHost;
        // Well formed as an address, yet refused as a target.
        QTest::newRow("host 0.0.0.0") << "0.0.0.0"
                                      << ""
                                      << ""
                                      << "" << badHost;
        QTest::newRow("machine IP with a '!'") << host << ""
                                               << ""
                                               << "lab!" << badIp;
    }
    void okRefusesWhatCannotBeSent()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        QFETCH(QString, message);
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(0);
        QVERIFY(dialog);
        fill(dialog, host, port, password);
        // fill() does not cover this field, so it is set separately.
        field(dialog, "edIp")->setText(ip);
        press(dialog, QDialogButtonBox::Ok);
        // One box per OK. Without the headless mode's record, press() would wait here for an
        // answer.
        QCOMPARE(MessageBoxes::history().size(), 1);
        QCOMPARE(MessageBoxes::history().first().text, message);
        // Still open, nothing stored.
        QCOMPARE(shownDialog(w), dialog);
        // The rows with a bad port, password or IP have a good host, and it must not be stored
        // either: an OK takes all the fields or none.
        QVERIFY(!w.session().machineOptions().has(MachineOption::WakeHost));
        press(dialog, QDialogButtonBox::Cancel);
    }

    // A text the file held is the user's own: unedited, it never stops an OK.
    void okKeepsAnOddTextOfTheFile()
    {
        // "odd host" has a blank, and okRefusesWhatCannotBeSent() shows such a host refused when
        // it is newly entered.
        MainWindowFixture w(loopbackSettings(kTwo) + crlf({"[HostList]", "001A2B3C4D5E=odd host"}));
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(0);
        QVERIFY(dialog);
        // Edits another field, so the OK has something to store while the host stays untouched.
        field(dialog, "edPort")->setText(QStringLiteral("9"));
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(MessageBoxes::history().isEmpty());
        QVERIFY(!shownDialog(w));
        const MachineOptions& options = w.session().machineOptions();
        QCOMPARE(options.value(MachineOption::WakeHost, "001A2B3C4D5E"), QByteArray("odd host"));
        QCOMPARE(options.value(MachineOption::Port, "001A2B3C4D5E"), QByteArray("9"));
    }

    void deleteRemovesEveryKeyAtOnce()
    {
        // The port's key is in lower case and must go as well. Server has a host line of its own,
        // which must stay.
        const Bytes own{"[HostList]",
                        "00E0AB123456=127.0.0.2",
                        "001A2B3C4D5E=127.0.0.3",
                        "[PortList]",
                        "00e0ab123456=9",
                        "[PasswordList]",
                        "00E0AB123456=1.2.3.4",
                        "[IpList]",
                        "00E0AB123456=127.0.0.4",
                        "[GroupList]",
                        "00E0AB123456=lab"};
        MainWindowFixture w(loopbackSettings(kTwo) + crlf(own));
        QVERIFY(w.show());
        // The delete button works on the selected entry, so row 1 is selected first.
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {}, rowPoint(w.lbMac(), 1));
        QTest::mouseClick(w.btDelete(), Qt::LeftButton);
        // Read while the window is still open, so the deletion must be saved at once. The whole
        // file is compared: the headings stay, emptied, and Server's line is the only one left
        // under them.
        QCOMPARE(w.readSettings(), loopbackSettings({kTwo[0]}) +
                                       crlf({"[HostList]", "001A2B3C4D5E=127.0.0.3", "[PortList]",
                                             "[PasswordList]", "[IpList]", "[GroupList]"}));
        for (const MachineOption option : MachineOptions::kAll)
            QVERIFY(w.session().machineOptions().value(option, "00E0AB123456").isNull());
        // The save at the end brings none of them back.
        QCOMPARE(w.destroy(), 0);
        // Checked again after the end, because the closing save could write back options that were
        // still held in memory.
        QVERIFY(!w.readSettings().contains("00E0AB123456="));
    }

    // The groups field: set, changed and cleared, each across a restart.
    void groupsAcrossRestarts()
    {
        QByteArray saved = loopbackSettings(kTwo);
        // Each step pairs the text typed with the end of the file expected after it. An empty text
        // must leave the bare heading.
        const QList<std::pair<QString, Bytes>> steps{
            {QStringLiteral("lab, first floor"), {"[GroupList]", "00E0AB123456=lab, first floor"}},
            {QStringLiteral("attic"), {"[GroupList]", "00E0AB123456=attic"}},
            {QString(), {"[GroupList]"}},
        };
        // Every step starts from the file the step before saved, so "attic" replaces "lab, first
        // floor" and the empty text then removes "attic".
        for (const auto& [typed, section] : steps) {
            {
                MainWindowFixture w(saved);
                QVERIFY(w.show());
                MachinePropertiesDialog* dialog = w.openProperties(1);
                QVERIFY(dialog);
                field(dialog, "edGroups")->setText(typed);
                press(dialog, QDialogButtonBox::Ok);
                QCOMPARE(w.destroy(), 0);
                saved = w.readSettings();
            }
            // No other option is set in this test, so the group section is the last in the file
            // and endsWith() also shows that nothing follows it.
            QVERIFY2(saved.endsWith(crlf(section)), saved.constData());
            MainWindowFixture w(saved);
            QVERIFY(w.show());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            // A fresh window must show the groups as they were typed, with comma and blank.
            QCOMPARE(field(dialog, "edGroups")->text(), typed);
            QVERIFY(field(dialog, "edHost")->text().isEmpty());
            press(dialog, QDialogButtonBox::Cancel);
        }
    }

    // "Tick group" ticks exactly the group's entries, whatever was ticked.
    void tickGroup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<bool>>("ticked");
        // The flags follow the list: Server, Lab 2, Spare, Printer. At the start the last two are
        // ticked. Choosing lab ticks Server and Lab 2, whose " Lab " counts despite blanks and
        // case, and clears the other two.
        QTest::newRow("lab") << QStringLiteral("lab") << QList<bool>{true, true, false, false};
        QTest::newRow("first floor, blanks and case as the file has them")
            << QStringLiteral("First Floor") << QList<bool>{true, false, true, false};
        // The ampersand is part of the name here, though Qt's menus use it to mark a shortcut
        // letter.
        QTest::newRow("a group of one")
            << QStringLiteral("A&B") << QList<bool>{false, false, false, true};
    }

    void tickGroup()
    {
        QFETCH(QString, group);
        QFETCH(QList<bool>, ticked);
        // Server is in two groups, so it is ticked by either choice. Printer's key is in lower
        // case and still has to match its entry.
        const QByteArray settings =
            loopbackSettings(
                {"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare",
                 "0A0B0C0D0E0F=Printer"},
                {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=1", "0A0B0C0D0E0F=1"}) +
            crlf({"[GroupList]", "001A2B3C4D5E=lab,First Floor", "00E0AB123456= Lab ",
                  "A0B1C2D3E4F5=first floor", "0a0b0c0d0e0f=A&B"});
        QByteArray saved;
        {
            MainWindowFixture w(settings);
            QVERIFY(w.show());
            MachineListView* list = w.lbMac();
            // Sent as a keyboard request with nothing selected, so the group submenu must work
            // without an entry of its own.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                    list->viewport()->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(list->viewport(), &event);
            QMenu* menu = shownMenu(w);
            QVERIFY(menu);
            QMenu* groups = menu->findChild<QMenu*>(QStringLiteral("pmTickGroup"));
            QVERIFY(groups);
            QVERIFY(groups->menuAction()->isEnabled());
            QStringList offered;
            QAction* chosen = nullptr;
            for (QAction* item : groups->actions()) {
                // Hidden items are no offer to the user and are not counted.
                if (!item->isVisible())
                    continue;
                offered << item->text();
                // A doubled ampersand in an action's text shows as a single one, so it is undone
                // before the comparison with the group's name.
                if (item->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == group)
                    chosen = item;
            }
            // Each once, in the order of the list, as the file spells it first.
            QCOMPARE(offered, (QStringList{QStringLiteral("lab"), QStringLiteral("First Floor"),
                                           QStringLiteral("A&&B")}));
            QVERIFY(chosen);
            // The menu is closed before its item acts, so hiding must not delete the group items:
            // chosen is still used on the next line.
            menu->hide();
            chosen->trigger();
            QList<bool> now;
            for (int i = 0; i < w.machines().entryCount(); ++i)
                now << w.machines().isEntryChecked(i);
            QCOMPARE(now, ticked);
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        // The ticks are the list's own: saved and read back as any are.
        MainWindowFixture w(saved);
        QList<bool> now;
        for (int i = 0; i < w.machines().entryCount(); ++i)
            now << w.machines().isEntryChecked(i);
        // The group choice itself is not looked at after the restart, just the ticks it left.
        QCOMPARE(now, ticked);
    }

    // With no groups in the file the submenu is still there under its name, but it cannot be
    // opened.
    void tickGroupWithoutGroups()
    {
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        // Takes the menu straight from the window without showing it, so the submenu's state has
        // to be set by the time the call returns.
        QMenu* menu = w->contextMenuFor(0);
        QMenu* groups = menu->findChild<QMenu*>(QStringLiteral("pmTickGroup"));
        QVERIFY(groups);
        QVERIFY(!groups->menuAction()->isEnabled());
        QCOMPARE(groups->menuAction()->text(), QStringLiteral("勾選群組"));
    }
};

QTEST_MAIN(TestMachineProperties)
#include "tst_machineproperties.moc"
