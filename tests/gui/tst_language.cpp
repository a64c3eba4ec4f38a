// The real window in each language: its captions by object name, fitting the
// fixed sizes users know, and the texts and buttons of its boxes. Chinese is
// the window as it has always been, byte for byte.
#include "LoopbackReceiver.h"
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/i18n/Translation.h"
#include "gui/HelpWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/Panel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Lets a UiLanguage be a column of the data tables. It has to stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(UiLanguage)

using Bytes = QList<QByteArray>;

namespace {

// Short names for the tables below, whose rows carry the tags zh_TW and en for these two.
const UiLanguage kChinese = UiLanguage::TraditionalChinese;
const UiLanguage kEnglish = UiLanguage::English;

// The boxes' texts in the order they were recorded, so that comparing the whole list also catches
// a box too many, one missing or two swapped.
QStringList texts(const QList<MessageBoxes::Record>& records)
{
    QStringList out;
    for (const MessageBoxes::Record& record : records)
        out << record.text;
    return out;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Typed key by key, so the field handles the text as it does a user's, which setText() would go
// round. The first key replaces the selection; an empty text would therefore leave the old one
// standing.
void replaceText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

#ifndef Q_OS_WIN
// Every line of the caption within the control, as its font draws it.
bool fits(const QWidget* control, const QString& caption)
{
    // Width is that of the widest line, height that of all lines together: "Wake\nTicked" needs
    // the wider of the two words across and twice the font's height down. The & is taken out
    // first, as it marks the shortcut letter and is not drawn.
    const QFontMetrics metrics(control->font());
    const QStringList lines = caption.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest =
            std::max(widest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
    // A push button's frame and padding take a few pixels on each side.
    const int frame = qobject_cast<const QPushButton*>(control) ? 8 : 0;
    return widest + frame <= control->width() &&
           int(lines.size()) * metrics.height() <= control->height();
}
#endif

} // namespace

// Each data row builds its own window, or its own help window or box, in the row's language.
// Shared between the tests are the receiver, bound once for the whole run, and the recorded boxes;
// cleanup() clears both.
class TestLanguage : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackReceiver> receiver;

private Q_SLOTS:
    void initTestCase()
    {
        setApplicationTitle(QStringLiteral("Arvale"));
        receiver = std::make_unique<LoopbackReceiver>();
        // Port 80 is a privileged port on many systems, hence the hint in the message. A failure
        // here ends the run before any test, since the packet counts in boxes() would mean nothing
        // without the receiver.
        QVERIFY2(receiver->bind(), "cannot bind 127.0.0.1:80 (run as root or in unshare -rn)");
    }

    void cleanup()
    {
        // Qt Test calls cleanup() after every data row, not just after every test function, so no
        // row counts the packets or boxes of the one before it.
        receiver->take();
        MessageBoxes::clearHistory();
    }

    void captions_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");

        // Object name, Chinese caption, English caption. The name is what captions() looks the
        // control up by, so a control renamed in the window has to be renamed here too.
        const QList<std::tuple<const char*, const char*, const char*>> captions{
            {"btInsert", "新增清單", "Add"},          {"btDelete", "刪除項目", "Delete"},
            {"btSelectAll", "全部選取", "Tick All"},  {"btClearAll", "全部清除", "Untick All"},
            {"btWakeUp", "選取喚醒", "Wake\nTicked"}, {"btHelp", "說明", "Help"},
            {"Label1", "廣播IP：", "Send to"},        {"Label2", "命名", "Alias"},
        };
        // Each entry gives two rows, such as "zh_TW btHelp" and "en btHelp", so the eight controls
        // make sixteen. The captions are read as UTF-8 because of the Chinese.
        for (const auto& [name, chinese, english] : captions) {
            QTest::addRow("zh_TW %s", name)
                << kChinese << QString::fromLatin1(name) << QString::fromUtf8(chinese);
            QTest::addRow("en %s", name)
                << kEnglish << QString::fromLatin1(name) << QString::fromUtf8(english);
        }
    }

    void captions()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        MainWindowFixture w(loopbackSettings(), {}, language);
        QVERIFY(w.show());
        const QWidget* control = w->findChild<QWidget*>(name);
        QVERIFY(control);
        // The table mixes buttons and labels, which have no common text(). One of the two casts
        // gives null, and the check after them makes sure that the other did not, before text() is
        // called on it.
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        const auto* label = qobject_cast<const QLabel*>(control);
        QVERIFY(button || label);
        QCOMPARE(button ? button->text() : label->text(), caption);
#ifndef Q_OS_WIN
        // Measured in the fonts the window is drawn with here; Wine's
        // offscreen platform has none of them, not even for the Chinese.
        QVERIFY2(fits(control, caption), qPrintable(QStringLiteral("%1 is %2x%3")
                                                        .arg(name)
                                                        .arg(control->width())
                                                        .arg(control->height())));
#endif
    }

    // The names, the version and the sizes are the same in both.
    void sameWindowInBoth()
    {
        // One list per language, Chinese at 0 and English at 1. The lists are compared position by
        // position, which works because findChildren() walks the children in the order of the
        // object tree, the same for two windows built alike.
        QList<QRect> geometries[2];
        int i = 0;
        for (const UiLanguage language : {kChinese, kEnglish}) {
            MainWindowFixture w(loopbackSettings({"0123456789AA=Lab"}), {}, language);
            QVERIFY(w.show());
            QCOMPARE(w->windowTitle(), QStringLiteral("Arvale"));
            QCOMPARE(w->findChild<Panel*>(QStringLiteral("pnTitle"))->caption(),
                     QStringLiteral("Arvale"));
            // Only the start is compared, so a new version number does not break the test.
            QVERIFY(w->findChild<Panel*>(QStringLiteral("pnVersion"))
                        ->caption()
                        .startsWith(QStringLiteral("Ver:")));
            // geometry() is relative to the parent, so where the window stands on the screen does
            // not matter. Nested children are included, and a child present in one language alone
            // makes the lists differ in length.
            for (QWidget* child : w->findChildren<QWidget*>())
                geometries[i] << child->geometry();
            ++i;
        }
        QCOMPARE(geometries[1], geometries[0]);
    }

    void helpWindow_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("firstLine");

        QTest::newRow("zh_TW") << kChinese << QStringLiteral("說明")
                               << QStringLiteral("Arvale操作說明")
                               << QStringLiteral(
                                      "本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦");
        QTest::newRow("en") << kEnglish << QStringLiteral("Help") << QStringLiteral("Using Arvale")
                            << QStringLiteral(
                                   "Arvale wakes computers over the network: it sends each one a");
    }

    void helpWindow()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(QString, firstLine);
        // Installed before the help window is made, so that its title, caption and text all come
        // up in the row's language; no main window is there to do it.
        QVERIFY(installTranslation(language));
        HelpWindow help;
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QCOMPARE(help.windowTitle(), title);
        const auto* panel = help.findChild<Panel*>(QStringLiteral("Panel1"));
        QCOMPARE(panel->caption(), caption);
        // The size of the window is fixed, so a longer translation has to fit the title panel in
        // the panel's own font.
        QVERIFY(QFontMetrics(panel->font()).horizontalAdvance(caption) <= panel->width());
        const QString text =
            help.findChild<QPlainTextEdit*>(QStringLiteral("reHelp"))->toPlainText();
        // The first line is enough to tell the languages apart. The command line switches must
        // stand in both texts, because they are typed and not translated.
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), firstLine);
        QVERIFY(text.contains(QStringLiteral("/WAKEUP")) && text.contains(QStringLiteral("/EXIT")));
    }

    void boxes_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QString>("macText");
        QTest::addColumn<Bytes>("ticked");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("packets");

        // Tick entries, MAC=1 for ticked and MAC=0 for not. Both lists name two machines, so "one"
        // also shows that an unticked machine is neither counted nor sent a packet.
        const Bytes two{"0123456789AA=1", "0123456789AB=1"};
        const Bytes one{"0123456789AA=1", "0123456789AB=0"};
        QTest::newRow("zh_TW nothing ticked")
            << kChinese << QString() << Bytes{} << QStringList{QStringLiteral("未選取任何電腦！")}
            << 0;
        QTest::newRow("en nothing ticked")
            << kEnglish << QString() << Bytes{}
            << QStringList{QStringLiteral("No computer is ticked!")} << 0;
        // "0123" fails on its length. "0123456789AG" in the later rows has the full 12 characters,
        // so it gets past the length and fails on the G.
        QTest::newRow("zh_TW MAC too short")
            << kChinese << QStringLiteral("0123") << Bytes{}
            << QStringList{QStringLiteral("MAC位址資料長度錯誤！")} << 0;
        QTest::newRow("en MAC too short")
            << kEnglish << QStringLiteral("0123") << Bytes{}
            << QStringList{QStringLiteral("A MAC address has 12 characters!")} << 0;
        QTest::newRow("zh_TW MAC not hexadecimal")
            << kChinese << QStringLiteral("0123456789AG") << Bytes{}
            << QStringList{QStringLiteral("MAC位址資料內容錯誤！")} << 0;
        QTest::newRow("en MAC not hexadecimal")
            << kEnglish << QStringLiteral("0123456789AG") << Bytes{}
            << QStringList{QStringLiteral(
                   "A MAC address holds only the digits 0-9 and the letters A-F!")}
            << 0;
        // Two boxes in this order: the question before anything is sent, then the report. The
        // number in both is that of the ticked machines and matches the packets received.
        QTest::newRow("zh_TW wake two")
            << kChinese << QString() << two
            << QStringList{QStringLiteral("共有 2 台電腦要喚醒？"),
                           QStringLiteral("已經傳送 2 台電腦喚醒訊息！")}
            << 2;
        QTest::newRow("en wake two") << kEnglish << QString() << two
                                     << QStringList{QStringLiteral("Wake 2 ticked computers?"),
                                                    QStringLiteral("Wake-up sent to 2 computers!")}
                                     << 2;
        QTest::newRow("zh_TW wake one")
            << kChinese << QString() << one
            << QStringList{QStringLiteral("共有 1 台電腦要喚醒？"),
                           QStringLiteral("已經傳送 1 台電腦喚醒訊息！")}
            << 1;
        // English needs a singular, "1 ticked computer", where the row for two has "computers";
        // the Chinese sentence is the same for any number.
        QTest::newRow("en wake one") << kEnglish << QString() << one
                                     << QStringList{QStringLiteral("Wake 1 ticked computer?"),
                                                    QStringLiteral("Wake-up sent to 1 computer!")}
                                     << 1;
    }

    // A MAC text to add, or else a wake of what is ticked, answered yes.
    void boxes()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QString, macText);
        QFETCH(Bytes, ticked);
        QFETCH(QStringList, shown);
        QFETCH(int, packets);
        Bytes macs;
        // The list entries are made from the tick entries, "0123456789AA=1" giving
        // "0123456789AA=Lab", so that both use the same MACs. Without tick entries the list is
        // empty.
        for (const QByteArray& entry : ticked)
            macs << entry.left(12) + "=Lab";
        MainWindowFixture w(loopbackSettings(macs, ticked), {}, language);
        QVERIFY(w.show());
        // An empty macText chooses the waking branch, so these rows cannot test adding with an
        // empty field.
        if (!macText.isEmpty()) {
            replaceText(w.edMac(), macText);
            click(w.btInsert());
        } else {
            // Set before the click, because the question comes up and is answered while the click
            // is still being handled.
            MessageBoxes::setNextAnswer(MessageBoxes::Yes);
            click(w.btWakeUp());
        }
        QCOMPARE(texts(MessageBoxes::history()), shown);
        // The cast is there because QCOMPARE wants both sides of one type and size() is a
        // qsizetype. The rows that end in an error box expect 0, so a packet sent in spite of the
        // message fails them.
        QCOMPARE(receiver->take().size(), qsizetype(packets));
    }

    // The boxes' own captions and buttons, in each language as the Chinese
    // window has always shown them.
    void boxButtons_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");

        // Three kinds in two languages, six rows. The kind travels as an int, which needs no
        // metatype declaration, and boxButtons() casts it back.
        for (const UiLanguage language : {kChinese, kEnglish}) {
            const char* tag = language == kChinese ? "zh_TW" : "en";
            QTest::addRow("%s message", tag)
                << language << int(MessageBoxes::Kind::Message) << QStringLiteral("Arvale")
                << QStringList{QStringLiteral("OK")};
            QTest::addRow("%s error", tag)
                << language << int(MessageBoxes::Kind::Error) << QStringLiteral("Arvale")
                << QStringList{QStringLiteral("OK")};
            QTest::addRow("%s confirmation", tag)
                << language << int(MessageBoxes::Kind::Confirmation) << QStringLiteral("Confirm")
                << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")};
        }
    }

    void boxButtons()
    {
        QFETCH(UiLanguage, language);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QVERIFY(installTranslation(language));
        // The box is built but not run, so nothing waits for an answer. It belongs to this test,
        // which deletes it through the pointer. The translation is installed above, before the box
        // gets its texts.
        std::unique_ptr<QMessageBox> box(
            MessageBoxes::build(MessageBoxes::Kind(kind), QStringLiteral("text")));
        QCOMPARE(box->windowTitle(), caption);
        QStringList shown;
        // text() keeps the & of the shortcut letter, hence "&Yes" and "&No" in the table. The
        // comparison is of the whole list, so the order of the buttons counts too.
        for (const QAbstractButton* button : box->buttons())
            shown << button->text();
        QCOMPARE(shown, buttons);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it belongs to
// the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
