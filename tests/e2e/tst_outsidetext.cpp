// Texts from the settings file in what the real executable prints: the
// control characters that would retitle, clear or otherwise drive the
// terminal of whoever runs it are escaped, every other byte stays, and a
// "%1" in a name is part of the name, not of the message.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

// Retitles the terminal, then clears it.
const QByteArray kTitle = "\x1b]0;owned\x07";
const QByteArray kClear = "\x1b[2J";
// The doubled backslash makes this printable text: the program must print the four characters
// \x1b, in lower-case hex, where the file holds the single byte 0x1B.
const QByteArray kTitleShown = "\\x1b]0;owned\\x07";
const QByteArray kClearShown = "\\x1b[2J";

// The bytes a terminal obeys: C0 but the line end, DEL and, in UTF-8, C1.
QByteArray controlIn(const QByteArray& output)
{
    // Gives up to 20 bytes before the first control byte found and 40 in all, enough for a failure
    // message to show where it stood. The excerpt holds that byte, so an empty result can only
    // mean that none was found.
    for (qsizetype i = 0; i < output.size(); ++i) {
        // Plain char may be signed: without the cast, every byte from 0x80 up would be negative
        // and pass for one below 0x20.
        const auto byte = static_cast<unsigned char>(output.at(i));
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so C2 9B counts and C2 A0, a no-break
        // space, does not. The size check keeps a C2 at the very end from reading past it.
        const bool c1 = byte == 0xC2 && i + 1 < output.size() &&
                        static_cast<unsigned char>(output.at(i + 1)) >= 0x80 &&
                        static_cast<unsigned char>(output.at(i + 1)) < 0xA0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1)
            return output.mid(std::max<qsizetype>(0, i - 20), 40);
    }
    return QByteArray();
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip every row, so nothing is sent outside the namespace.
    void initTestCase()
    {
        QVERIFY2(InLoopbackNamespace(), "these tests send; they need a loopback-only namespace");
    }

    void printedEscaped_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("line"); // on standard output or error, without the title
        const QByteArray mac = "00E04C001122";
        const QByteArray ticked = "[CheckList]\r\n" + mac + "=1\r\n";
        // One ticked entry, so /WAKEUP has a machine to act on; each row adds the section it is
        // about.
        const auto named = [&](const QByteArray& name, const QByteArray& sections) {
            return "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\n" + mac + '=' + name + "\r\n" +
                   ticked + sections;
        };

        // Names under .invalid are reserved and never resolve, so the wait can only run out. Both
        // the name and the address carry an escape sequence.
        QTest::newRow("/WAIT") << named(kTitle + kClear + " %1%2%3%4",
                                        "[IpList]\r\n" + mac + "=no" + kClear + "such.invalid\r\n")
                               << Bytes{"/WAKEUP", "/WAIT:1", "/EXIT"} << 2
                               << mac + " \"" + kTitleShown + kClearShown + " %1%2%3%4\" at no" +
                                      kClearShown + "such.invalid did not answer within 1 s";
        // Written out without named(), since here the key itself is the bad text. It must be the
        // same in both sections for the tick to belong to the entry.
        QTest::newRow("an entry that is no MAC")
            << "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\nZZ" + kClear + '=' + kTitle +
                   "\r\n[CheckList]\r\nZZ" + kClear + "=1\r\n"
            << Bytes{"/WAKEUP", "/EXIT"} << 1
            << "Invalid MAC address \"ZZ" + kClearShown + '=' + kTitleShown + '"';
        // Both inserted texts hold a place marker: filling the message one argument at a time
        // could put the name where the port's "%2" stands.
        QTest::newRow("a port that is no port")
            << named(kTitle + " %1", "[PortList]\r\n" + mac + '=' + kClear + "%2\r\n")
            << Bytes{"/WAKEUP", "/EXIT"} << 1
            << "The port \"" + kClearShown + "%2\" of \"" + mac + '=' + kTitleShown +
                   " %1\" is not a number from 1 to 65535.";
        QTest::newRow("a password in no valid form")
            << named(kTitle + "%1", "[PasswordList]\r\n" + mac + "=zz\r\n")
            << Bytes{"/WAKEUP", "/EXIT"} << 1
            << "The SecureOn password of \"" + mac + '=' + kTitleShown +
                   "%1\" is not in a valid form.";
        QTest::newRow("a repeat that is no number")
            << named("lab", "[Wake]\r\nRepeat=" + kClear + "%1\r\n") << Bytes{"/WAKEUP", "/EXIT"}
            << 1
            << "Invalid value \"" + kClearShown +
                   "%1\" of Repeat in [Wake]: not a number from 1 to 10.";
        // Its lines name no entry; nothing of the name reaches them.
        QTest::newRow("/VERBOSE") << named(kTitle + kClear, QByteArray())
                                  << Bytes{"/VERBOSE", "/WAKEUP", "/EXIT"} << 0
                                  << mac + " -> 127.0.0.1:80";
#ifndef Q_OS_WIN
        // The literals are split because a hex escape takes every hex digit after it: "\x9B2J"
        // would be read as \x9B2.
        const QByteArray c1 = "a\xC2\x9B"
                              "2J\xC2\x9D"
                              "0;x\xC2\x9C";
        // Each two-byte sequence is shown as one escape of its code point: C2 9B becomes \x9b.
        const QByteArray c1Shown = "a\\x9b2J\\x9d0;x\\x9c";
        QTest::newRow("/WAIT, C1 controls")
            << named(c1, "[IpList]\r\n" + mac + "=no-such.invalid\r\n")
            << Bytes{"/WAKEUP", "/WAIT:1", "/EXIT"} << 2
            << mac + " \"" + c1Shown + "\" at no-such.invalid did not answer within 1 s";
        QTest::newRow("an entry that is no MAC, C1 controls")
            << "[Last]\r\nHost=127.0.0.1\r\n[MacList]\r\nZZ=" + c1 + "\r\n[CheckList]\r\nZZ=1\r\n"
            << Bytes{"/WAKEUP", "/EXIT"} << 1 << "Invalid MAC address \"ZZ=" + c1Shown + '"';
#endif
    }

    void printedEscaped()
    {
        QFETCH(QByteArray, settings);
        QFETCH(Bytes, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, line);
        ArvaleRun arvale;
        arvale.writeSettings(settings);
        const ArvaleRun::Result result = arvale.run(arguments);
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, exitCode);
        // Percent-encoded, so that a failure does not send the very bytes it reports to the
        // tester's terminal.
        QVERIFY2(controlIn(result.standardError).isEmpty(),
                 controlIn(result.standardError).toPercentEncoding().constData());
        QVERIFY2(controlIn(result.standardOutput).isEmpty(),
                 controlIn(result.standardOutput).toPercentEncoding().constData());
        Bytes lines = result.standardOutput.split('\n');
        // Drops the title by cutting after the first ": " only; a later one, as in "[Wake]: not a
        // number", stays in the message.
        for (const QByteArray& error : result.standardError.split('\n'))
            lines << error.mid(error.indexOf(": ") + 2);
        // Matches a whole line, so text added around the expected message fails too. The error
        // output can be shown raw here, as the checks above found no control bytes in it.
        QVERIFY2(lines.contains(line), result.standardError.constData());
    }
};

ARVALE_LOOPBACK_TEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
