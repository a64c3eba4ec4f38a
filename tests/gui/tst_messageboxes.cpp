// The three boxes: what they look like, what each way of closing answers,
// the queued answers of the test seam and the stderr lines when headless.
#include "core/console/Console.h"
#include "gui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using Kind = MessageBoxes::Kind;
// addColumn and QFETCH carry Kind through QVariant, which needs the type known to the meta-type
// system. The macro has to stand at global scope, ahead of the first use in looks_data().
Q_DECLARE_METATYPE(MessageBoxes::Kind)

namespace {

// Calls act once a message box is the active modal widget; whatever act
// does, the box is then closed so that a wrong answer cannot hang the test.
// stillOpen tells whether act left it open.
void whenShown(std::function<void(QMessageBox*)> act, bool* stillOpen)
{
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, stillOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        box->activateWindow();
        if (!QTest::qWaitForWindowActive(box))
            qWarning("the box did not become the active window");
        act(box);
        // Keys, clicks and close() act at once.
        *stillOpen = box->isVisible();
        if (*stillOpen)
            box->done(-1);
    });
    poll->start(10);
}

// The caption must match exactly, mnemonic ampersand included: "&Yes" is found, "Yes" is not.
// Without a match the result is null; the caller then clicks nothing and the test fails on
// stillOpen.
QAbstractButton* buttonCaptioned(QMessageBox* box, const QString& caption)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Collects what the process writes to stderr while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        // Flushed before the switch so that text already buffered goes to the old stderr and not
        // into the capture.
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    // Puts stderr back even when a failing QCOMPARE or QVERIFY returns early from the test.
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        // Reading ends the capture: stderr is flushed into the file and given back first, so later
        // output is no longer collected.
        restore();
        // The duplicated descriptor shares its file offset with m_file, so after the writes it
        // stands at the end and reading needs a rewind.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // A negative m_saved means stderr is already back. That makes the second call harmless
        // when the destructor follows text().
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// QTest runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the test of the same name. initTestCase() runs once, cleanup() after each test row,
// failed ones included.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // This title is the caption expected on message and error boxes and the prefix expected on the
    // stderr lines.
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }

    void cleanup()
    {
        // Drops the mode a test forced with setHeadless(false), so it does not carry over into the
        // next one. The history is emptied because later tests compare its exact size.
        MessageBoxes::setHeadless(std::nullopt);
        MessageBoxes::clearHistory();
    }

    void looks_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        // The captions are listed in the order expected on screen, from left to right.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<QString>("escapeButton");
        const QStringList ok{QStringLiteral("OK")};
        QTest::newRow("message") << Kind::Message << QStringLiteral("Arvale")
                                 << int(QMessageBox::NoIcon) << ok << ok[0] << ok[0];
        QTest::newRow("confirmation")
            << Kind::Confirmation << QStringLiteral("Confirm") << int(QMessageBox::Question)
            << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")} << QStringLiteral("&Yes")
            << QStringLiteral("&No");
        QTest::newRow("error") << Kind::Error << QStringLiteral("Arvale")
                               << int(QMessageBox::Critical) << ok << ok[0] << ok[0];
    }

    void looks()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(QString, escapeButton);
        std::unique_ptr<QMessageBox> box(MessageBoxes::build(kind, QStringLiteral("text")));
        // The box must be on screen before the buttons are compared, since their order is taken
        // from laid-out positions.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->windowTitle(), caption);
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->text(), QStringLiteral("text"));
        // Left to right on screen.
        QList<QAbstractButton*> shown = box->buttons();
        // buttons() does not promise screen order, so the list is sorted by each button's global
        // x.
        std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        QStringList captions;
        for (QAbstractButton* b : shown)
            captions << b->text();
        QCOMPARE(captions, buttons);
        // Checked first because the next line dereferences the pointer; the escape button gets the
        // same guard.
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultButton);
        QVERIFY(box->escapeButton());
        QCOMPARE(box->escapeButton()->text(), escapeButton);
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<MessageBoxes::Answer>("answer");
        QTest::newRow("click yes") << QStringLiteral("&Yes") << MessageBoxes::Yes;
        QTest::newRow("click no") << QStringLiteral("&No") << MessageBoxes::No;
        QTest::newRow("enter") << QStringLiteral("Enter") << MessageBoxes::Yes;
        QTest::newRow("esc") << QStringLiteral("Esc") << MessageBoxes::No;
        // Closing the window is expected to give Cancel, whereas Esc gives No, so the two cases
        // need separate rows.
        QTest::newRow("close box") << QStringLiteral("close") << MessageBoxes::Cancel;
    }

    void confirmationAnswers()
    {
        QFETCH(QString, action);
        QFETCH(MessageBoxes::Answer, answer);
        MessageBoxes::setHeadless(false);
        // Starts as true so that the test also fails if no box ever appears and the callback never
        // runs.
        bool stillOpen = true;
        bool centred = false;
        whenShown(
            [action, &centred](QMessageBox* box) {
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                // Measured before the action closes the box. QRect::center() works in whole
                // pixels, so one pixel of difference is allowed: a screen spanning x 0 to 1919 has
                // its centre at 959, and 958 to 960 pass.
                centred = qAbs(box->frameGeometry().center().x() - screen.center().x()) <= 1 &&
                          qAbs(box->frameGeometry().center().y() - screen.center().y()) <= 1;
                if (action == QLatin1String("Enter"))
                    QTest::keyClick(box, Qt::Key_Return);
                else if (action == QLatin1String("Esc"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (action == QLatin1String("close"))
                    box->close();
                else if (QAbstractButton* b = buttonCaptioned(box, action))
                    QTest::mouseClick(b, Qt::LeftButton);
            },
            &stillOpen);
        const MessageBoxes::Answer got =
            MessageBoxes::confirm(QStringLiteral("共有 3 台電腦要喚醒？"));
        // Checked before the answer, because a box closed by force returns a value that says
        // nothing about the action.
        QVERIFY2(!stillOpen, "the box stayed open");
        QVERIFY(centred);
        QCOMPARE(got, answer);
    }

    void messageBoxClosesEveryWay_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("enter") << QStringLiteral("Enter");
        QTest::newRow("esc") << QStringLiteral("Esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void messageBoxClosesEveryWay()
    {
        QFETCH(QString, action);
        MessageBoxes::setHeadless(false);
        bool stillOpen = true;
        whenShown(
            [action](QMessageBox* box) {
                if (action == QLatin1String("Enter"))
                    QTest::keyClick(box, Qt::Key_Return);
                else if (action == QLatin1String("Esc"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
            },
            &stillOpen);
        MessageBoxes::message(QStringLiteral("未選取任何電腦！"));
        QVERIFY2(!stillOpen, "the box stayed open");
    }

    void queuedAnswersComeFirst()
    {
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        MessageBoxes::setNextAnswer(MessageBoxes::Cancel);
        // Answers come out in the order they were queued: Yes for "a", then Cancel for "b".
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("a")), MessageBoxes::Yes);
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("b")), MessageBoxes::Cancel);
        // Nothing queued and headless: no.
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("c")), MessageBoxes::No);
        const QList<MessageBoxes::Record> shown = MessageBoxes::history();
        // Calls met by a queued answer are recorded too, oldest first, so "c" is at index 2.
        QCOMPARE(shown.size(), 3);
        for (const MessageBoxes::Record& r : shown) {
            QCOMPARE(r.kind, Kind::Confirmation);
            QCOMPARE(r.caption, QStringLiteral("Confirm"));
        }
        QCOMPARE(shown[2].text, QStringLiteral("c"));
    }

    void headlessLines()
    {
        StderrCapture capture;
        MessageBoxes::message(QStringLiteral("已經傳送 3 台電腦喚醒訊息！"));
        MessageBoxes::error(QStringLiteral("Null Remote Address"));
        // The error texts cover the closing full stop: "Null Remote Address" gains one, while
        // "done.", "(x)" and the empty text stay as they are. The empty one still yields a line,
        // with just the prefix and its space.
        MessageBoxes::error(QStringLiteral("done."));
        MessageBoxes::error(QStringLiteral("(x)"));
        MessageBoxes::error(QString());
        QCOMPARE(MessageBoxes::confirm(QStringLiteral("共有 1 台電腦要喚醒？")), MessageBoxes::No);
        const QByteArray expected = QStringLiteral("Arvale: 已經傳送 3 台電腦喚醒訊息！\n"
                                                   "Arvale: Null Remote Address.\n"
                                                   "Arvale: done.\n"
                                                   "Arvale: (x)\n"
                                                   "Arvale: \n")
                                        .toLocal8Bit();
        QCOMPARE(capture.text(), expected);
        const QList<MessageBoxes::Record> shown = MessageBoxes::history();
        // Six records against five expected lines: the confirmation is kept in the history but
        // writes nothing to stderr.
        QCOMPARE(shown.size(), 6);
        QCOMPARE(shown[1].kind, Kind::Error);
        QCOMPARE(shown[1].caption, QStringLiteral("Arvale"));
        // The history holds the text with the full stop added, not the string passed in.
        QCOMPARE(shown[1].text, QStringLiteral("Null Remote Address."));
    }

    void errorBoxWithDisplayAlsoWritesTheLine()
    {
        MessageBoxes::setHeadless(false);
        StderrCapture capture;
        bool stillOpen = true;
        // Enter closes the box so that error() can return; the line is then read from the capture,
        // which was started before the call.
        whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, &stillOpen);
        MessageBoxes::error(QStringLiteral("Host Lookup Canceled"));
        QVERIFY(!stillOpen);
        QCOMPARE(capture.text(), QByteArray("Arvale: Host Lookup Canceled.\n"));
    }
};

// With Qt Widgets in use this creates a QApplication, which the boxes need. The moc include
// follows because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
