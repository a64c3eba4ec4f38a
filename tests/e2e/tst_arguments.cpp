// The command line as scripts and people write it, on the real executable:
// every MAC form, machines by name and group, one-off targets, our own
// switches written wrongly, and hints for names given where a MAC belongs.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using Bytes = QList<QByteArray>;

namespace {

// The run's datagrams to one more address and port than ArvaleRun's own.
class ExtraReceiver
{
public:
    ExtraReceiver(const char* address, quint16 port)
    {
        // Without this an application-wide proxy would apply to the socket as well, and it would
        // no longer listen on the given loopback address itself.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        // A failed bind is only remembered. Tests check isBound() before the run, since an unbound
        // socket would look just like a program that sent nothing.
        m_bound = m_socket.bind(QHostAddress(QString::fromLatin1(address)), port);
    }
    bool isBound() const { return m_bound; }
    // Loopback delivers before sendto returns: all of it is queued by now.
    Bytes take()
    {
        // Hands over the datagrams in the order they came and empties the queue, so a second call
        // returns only what arrived since. Nothing waits here: call it after the run has ended.
        Bytes datagrams;
        while (m_socket.hasPendingDatagrams()) {
            QByteArray datagram(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
            m_socket.readDatagram(datagram.data(), datagram.size());
            datagrams << datagram;
        }
        return datagrams;
    }

private:
    QUdpSocket m_socket;
    bool m_bound = false;
};

// Builds one packet for each MAC and keeps order and repeats, so comparing with it checks the
// number and the sequence of the sends too. An empty list stands for nothing sent.
Bytes packetsFor(const Bytes& macs)
{
    Bytes packets;
    for (const QByteArray& mac : macs)
        packets << magicPacketFor(mac);
    return packets;
}

// Five machines, two of one name in different case, groups over three.
QByteArray namedList()
{
    // The name lab stands for the first two entries through [GroupList], where a comma separates
    // groups. First floor reaches the first and third as a group and the fourth by its name. Only
    // A0B1C2D3E4F5 is ticked, so /WAKEUP sends to that one alone. The last entry has no name, and
    // an empty argument must not match it.
    return loopbackSettings({"001A2B3C4D5E=Office PC", "00E0AB123456=lab 2", "A0B1C2D3E4F5=Spare",
                             "0A0B0C0D0E0F=FIRST FLOOR", "123456789ABC=office pc", "0F0F0F0F0F0F="},
                            {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=1"}) +
           "[GroupList]\r\n"
           "001A2B3C4D5E=lab, first floor\r\n"
           "00E0AB123456=Lab\r\n"
           "A0B1C2D3E4F5=first floor\r\n";
}

} // namespace

// The tests share one shape: settings go into an ArvaleRun, the program runs with the row's
// arguments, and then status, output, caught datagrams and often the saved file are compared.
// Where the program has to fail, a valid MAC stands before the bad argument and more work after
// it, so the datagrams show at which argument it stopped.
class TestArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests when it fails, so a missing executable
    // gives one clear failure instead of one for each row.
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
    }

    // A separated MAC is the 12-digit text: the same entry's target (the
    // box's host is empty, so only the entry's own one can take it), its
    // [Wake] rounds and its /VERBOSE lines.
    void macForms_data()
    {
        QTest::addColumn<QByteArray>("mac");
        QTest::newRow("colons") << QByteArray("01:23:45:67:89:AA");
        QTest::newRow("hyphens") << QByteArray("01-23-45-67-89-AA");
        QTest::newRow("dotted") << QByteArray("0123.4567.89AA");
        QTest::newRow("colons, lower case") << QByteArray("01:23:45:67:89:aa");
        QTest::newRow("dotted, mixed case") << QByteArray("0123.4567.89aA");
        QTest::newRow("hyphens, lower case") << QByteArray("01-23-45-67-89-aa");
    }

    void macForms()
    {
        QFETCH(QByteArray, mac);
        // Repeat=2 with no pause gives two rounds, so one argument makes two datagrams and two
        // output lines, and a form that missed these settings would differ in number.
        const QByteArray settings = settingsText("", {"0123456789AA=office"}) +
                                    "[HostList]\r\n0123456789AA=127.0.0.1\r\n"
                                    "[Wake]\r\nRepeat=2\r\nInterval=0\r\n";
        ArvaleRun plain;
        plain.writeSettings(settings);
        // The plain form runs first and is checked against literal values. Otherwise two runs that
        // went wrong in the same way would still be equal.
        const auto expected = plain.run({"0123456789AA", "/VERBOSE", "/EXIT"});
        QCOMPARE(expected.exitCode, 0);
        QCOMPARE(expected.datagrams, packetsFor({"0123456789AA", "0123456789AA"}));
        QCOMPARE(expected.standardOutput,
                 QByteArray("0123456789AA -> 127.0.0.1:80\n0123456789AA -> 127.0.0.1:80\n"));

        ArvaleRun arvale;
        arvale.writeSettings(settings);
        const auto result = arvale.run({mac, "/VERBOSE", "/EXIT"});
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.datagrams, expected.datagrams);
        QCOMPARE(result.standardOutput, expected.standardOutput);
        // Both files were saved at exit, so this also shows that the spelling with separators
        // leaves no trace in the settings.
        QCOMPARE(arvale.readSettings(), plain.readSettings());
    }

    // Near misses stay what they always were: skipped without a word.
    void macFormsSkipped_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::newRow("two separators") << QByteArray("01:23-45:67:89:AA");
        QTest::newRow("five groups") << QByteArray("01:23:45:67:89");
        QTest::newRow("seven groups") << QByteArray("01:23:45:67:89:AA:BB");
        QTest::newRow("a group of one digit") << QByteArray("1:23:45:67:89:AA");
        // Six groups and 3 + 1 + 2 + 2 + 2 + 2 = 12 digits, so neither count rejects it. The
        // length of each group has to be checked too.
        QTest::newRow("a group of three digits") << QByteArray("012:3:45:67:89:AA");
        QTest::newRow("separator at the end") << QByteArray("01:23:45:67:89:AA:");
        QTest::newRow("separator at the start") << QByteArray(":01:23:45:67:89:AA");
        QTest::newRow("two separators in a row") << QByteArray("01::23:45:67:89:AA");
        QTest::newRow("dots between pairs") << QByteArray("01.23.45.67.89.AA");
        QTest::newRow("hyphens between fours") << QByteArray("0123-4567-89AA");
        QTest::newRow("dotted, short") << QByteArray("0123.4567.89A");
        QTest::newRow("no hex digit") << QByteArray("01:23:45:67:89:AG");
        QTest::newRow("13 digits") << QByteArray("0123456789AAB");
    }

    void macFormsSkipped()
    {
        QFETCH(QByteArray, argument);
        ArvaleRun arvale;
        // The host is loopback and the entry is ticked, so a near miss that was taken for a MAC
        // after all would have a target and show up among the datagrams.
        arvale.writeSettings(loopbackSettings({"0123456789AA=office"}, {"0123456789AA=1"}));
        const auto result = arvale.run({argument, "/EXIT"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.datagrams, Bytes());
    }

    // In list order, each once per switch, ticked or not; names and groups
    // without regard to letter case.
    void wakeByNameAndGroup_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<Bytes>("sent");

        QTest::newRow("a name, two entries of it")
            << Bytes{"/WAKE:Office PC"} << Bytes{"001A2B3C4D5E", "123456789ABC"};
        QTest::newRow("the switch and the name in any case")
            << Bytes{"/wake:SPARE"} << Bytes{"A0B1C2D3E4F5"};
        QTest::newRow("a group") << Bytes{"/WAKE:lab"} << Bytes{"001A2B3C4D5E", "00E0AB123456"};
        QTest::newRow("a group in another case")
            << Bytes{"/Wake:LAB"} << Bytes{"001A2B3C4D5E", "00E0AB123456"};
        // The first two come through their group, the last by its name in capitals. The result
        // follows the list, not the kind of match.
        QTest::newRow("a group and a name, each entry once")
            << Bytes{"/WAKE:first floor"} << Bytes{"001A2B3C4D5E", "A0B1C2D3E4F5", "0A0B0C0D0E0F"};
        // The whole text is compared: if lab alone were enough here, 001A2B3C4D5E would be sent to
        // as well.
        QTest::newRow("a name that holds a group's name")
            << Bytes{"/WAKE:lab 2"} << Bytes{"00E0AB123456"};
        // Duplicates are dropped within one switch, not across switches: two entries times two
        // switches make four packets.
        QTest::newRow("given twice, acts twice")
            << Bytes{"/WAKE:lab", "/WAKE:lab"}
            << Bytes{"001A2B3C4D5E", "00E0AB123456", "001A2B3C4D5E", "00E0AB123456"};
        // The MAC argument sends first, /WAKE:spare second, and /WAKEUP third, to the only ticked
        // entry, which is the same machine again.
        QTest::newRow("among the other arguments")
            << Bytes{"AABBCCDDEEFF", "/WAKE:spare", "/WAKEUP"}
            << Bytes{"AABBCCDDEEFF", "A0B1C2D3E4F5", "A0B1C2D3E4F5"};
#ifdef Q_OS_WIN
        // The program cuts its own command line: the quotes group the blank.
        QTest::newRow("quoted on the command line")
            << Bytes{"/WAKE:\"Office PC\""} << Bytes{"001A2B3C4D5E", "123456789ABC"};
#endif
    }

    void wakeByNameAndGroup()
    {
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, sent);
        ArvaleRun arvale;
        arvale.writeSettings(namedList());
        const auto result = arvale.run(arguments + Bytes{"/EXIT"});
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.datagrams, packetsFor(sent));
    }

    // Each entry to its own target, [Wake] rounds as /WAKEUP has them.
    void wakeByGroupKeepsTargets()
    {
        ArvaleRun arvale;
        // The first entry has no line in [HostList] or [PortList] and falls back to the box's host
        // and port 80; the second brings both of its own.
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=a", "00E0AB123456=b"}) +
                             "[GroupList]\r\n001A2B3C4D5E=lab\r\n00E0AB123456=lab\r\n"
                             "[HostList]\r\n00E0AB123456=127.0.0.2\r\n"
                             "[PortList]\r\n00E0AB123456=9\r\n"
                             "[Wake]\r\nRepeat=2\r\nInterval=0\r\n");
        ExtraReceiver other("127.0.0.2", 9);
        QVERIFY(other.isBound());
        const auto result = arvale.run({"/WAKE:lab", "/VERBOSE", "/EXIT"});
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(result.datagrams, packetsFor({"001A2B3C4D5E", "001A2B3C4D5E"}));
        QCOMPARE(other.take(), packetsFor({"00E0AB123456", "00E0AB123456"}));
        // A round goes through all matching entries before the next begins: with Repeat=2 the
        // order is a, b, a, b and not a, a, b, b.
        QCOMPARE(result.standardOutput, QByteArray("001A2B3C4D5E -> 127.0.0.1:80\n"
                                                   "00E0AB123456 -> 127.0.0.2:9\n"
                                                   "001A2B3C4D5E -> 127.0.0.1:80\n"
                                                   "00E0AB123456 -> 127.0.0.2:9\n"));
    }

    // Nothing after it is done, and the file stays as it was.
    void wakeMatchingNothing_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("line");
        // Displays travel as int, a type test columns take without registration, and are cast back
        // in the test.
        QTest::addColumn<int>("display");
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            // Office is only the start of the name Office PC, and a part of a name is no match.
            QTest::addRow("no such name, %s", name)
                << QByteArray("/WAKE:Office")
                << QByteArray("Arvale: no machine or group is named "
                              "\"Office\"\n")
                << int(display);
            // Two blanks where the list has one: the text is folded neither for the comparison nor
            // in the message, which quotes it as given.
            QTest::addRow("a blank in it, %s", name)
                << QByteArray("/wake:Office  PC")
                << QByteArray("Arvale: no machine or group is named \"Office  PC\"\n")
                << int(display);
        }
    }

    void wakeMatchingNothing()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, line);
        QFETCH(int, display);
        ArvaleRun arvale;
        const QByteArray settings = namedList();
        arvale.writeSettings(settings);
        // The good MAC comes first and stays sent. Behind the failing switch /WAKEUP would reach
        // the ticked entry, and /EXIT would save, so the checks below on datagrams and file show
        // that neither was carried out.
        const auto result = arvale.runToFailure({"AABBCCDDEEFF", argument, "/WAKEUP", "/EXIT"},
                                                ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        QCOMPARE(result.standardError, line);
        QCOMPARE(result.datagrams, packetsFor({"AABBCCDDEEFF"}));
        QCOMPARE(arvale.readSettings(), settings);
    }

    // For the MAC arguments after them only; nothing of them is saved. Each
    // port is received on one address only: Wine binds no port twice.
    void oneOffTargets_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<Bytes>("arguments");
        // One column for each receiver, so a packet that goes to a wrong target is missed in its
        // own column and, if it lands at another receiver, is surplus there.
        QTest::addColumn<Bytes>("toLoopback80");
        QTest::addColumn<Bytes>("toOther9");    // 127.0.0.2:9
        QTest::addColumn<Bytes>("toLoopback7"); // 127.0.0.1:7

        QTest::newRow("host and port, for MAC arguments after them")
            << QByteArray("127.0.0.1")
            << Bytes{"0123456789AA", "/HOST:127.0.0.2", "/PORT:9", "AABBCCDDEEFF", "00E0AB123456"}
            << Bytes{"0123456789AA"} << Bytes{"AABBCCDDEEFF", "00E0AB123456"} << Bytes{};
        // /WAKEUP sends to both ticked entries, /WAKE:plain to the second once more, and the MAC
        // argument to the first, whose own host wins: four packets, none of them at 127.0.0.2.
        QTest::newRow("not for /WAKEUP, /WAKE: or an entry's own target")
            << QByteArray("127.0.0.1")
            << Bytes{"/host:127.0.0.2", "/port:9", "/WAKEUP", "/WAKE:plain", "001A2B3C4D5E"}
            << Bytes{"001A2B3C4D5E", "00E0AB123456", "00E0AB123456", "001A2B3C4D5E"} << Bytes{}
            << Bytes{};
        QTest::newRow("a port alone, the box's host")
            << QByteArray("127.0.0.1") << Bytes{"/PORT:7", "0123456789AA"} << Bytes{} << Bytes{}
            << Bytes{"0123456789AA"};
        QTest::newRow("a host alone, port 80, the box elsewhere")
            << QByteArray("127.0.0.3") << Bytes{"/HOST:127.0.0.1", "01:23:45:67:89:AA"}
            << Bytes{"0123456789AA"} << Bytes{} << Bytes{};
        QTest::newRow("a later one replaces, leading zeros")
            << QByteArray("127.0.0.1") << Bytes{"/PORT:80", "/PORT:0007", "0123456789AA"} << Bytes{}
            << Bytes{} << Bytes{"0123456789AA"};
    }

    void oneOffTargets()
    {
        QFETCH(QByteArray, box);
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, toLoopback80);
        QFETCH(Bytes, toOther9);
        QFETCH(Bytes, toLoopback7);
        ExtraReceiver other9("127.0.0.2", 9);
        ExtraReceiver loopback7("127.0.0.1", 7);
        QVERIFY(other9.isBound() && loopback7.isBound());
        // The own target is the box's address, so that only its own-ness
        // keeps it from the one-off one.
        const QByteArray settings = settingsText(box, {"001A2B3C4D5E=own", "00E0AB123456=plain"},
                                                 {"001A2B3C4D5E=1", "00E0AB123456=1"}) +
                                    "[HostList]\r\n001A2B3C4D5E=127.0.0.1\r\n";
        ArvaleRun arvale;
        arvale.writeSettings(settings);
        const auto result = arvale.run(arguments + Bytes{"/EXIT"});
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.datagrams, packetsFor(toLoopback80));
        QCOMPARE(other9.take(), packetsFor(toOther9));
        QCOMPARE(loopback7.take(), packetsFor(toLoopback7));
        // The comparison is with the text an ordinary exit leaves, so a one-off host or port that
        // got into the file would show.
        QCOMPARE(arvale.readSettings(), ArvaleRun::savedAfterExit(settings));
    }

    // A switch of our own written wrongly ends start-up: one line that says
    // what is meant, status 1, nothing after it done, the file as it was.
    void ownSwitchesWrittenWrongly_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("line");

        const auto add = [](const char* argument, const QByteArray& line) {
            QTest::newRow(argument) << QByteArray(argument) << line;
        };
        const QByteArray wait = ": write /WAIT:seconds, seconds from 1 to 3600.\n";
        add("/WAIT", "Arvale: Invalid switch \"/WAIT\"" + wait);
        add("/WAIT=10", "Arvale: Invalid switch \"/WAIT=10\"" + wait);
        add("/wait", "Arvale: Invalid switch \"/wait\"" + wait);
        // The colon is there and only the value is bad, so this gets the message about the range,
        // not the one about the form.
        add("/WAIT:x", "Arvale: Invalid wait \"/WAIT:x\": give 1 to 3600 seconds.\n");
        const QByteArray wake = ": write /WAKE:name, the name of a machine or a group.\n";
        add("/WAKE", "Arvale: Invalid switch \"/WAKE\"" + wake);
        add("/WAKE:", "Arvale: Invalid switch \"/WAKE:\"" + wake);
        add("/wake=lab", "Arvale: Invalid switch \"/wake=lab\"" + wake);
        // '*' ends it: the error box's rule adds no full stop.
        const QByteArray host = ": write /HOST:address, an address, a host name or *\n";
        add("/HOST:", "Arvale: Invalid switch \"/HOST:\"" + host);
        add("/HOST", "Arvale: Invalid switch \"/HOST\"" + host);
        add("/HOST=127.0.0.2", "Arvale: Invalid switch \"/HOST=127.0.0.2\"" + host);
        const QByteArray port = ": write /PORT:n, n from 1 to 65535.\n";
        add("/PORT:0", "Arvale: Invalid switch \"/PORT:0\"" + port);
        // One above the largest 16-bit port: it has to be refused, as cutting it to 16 bits would
        // give port 0.
        add("/PORT:65536", "Arvale: Invalid switch \"/PORT:65536\"" + port);
        add("/PORT:x", "Arvale: Invalid switch \"/PORT:x\"" + port);
        add("/PORT:", "Arvale: Invalid switch \"/PORT:\"" + port);
        add("/PORT", "Arvale: Invalid switch \"/PORT\"" + port);
        // Number parsers such as QByteArray::toInt() accept a leading plus; here only digits
        // count.
        add("/PORT:+9", "Arvale: Invalid switch \"/PORT:+9\"" + port);
        const QByteArray verbose = ": write /VERBOSE, alone.\n";
        add("/VERBOSE:x", "Arvale: Invalid switch \"/VERBOSE:x\"" + verbose);
        add("/verbose=1", "Arvale: Invalid switch \"/verbose=1\"" + verbose);
    }

    void ownSwitchesWrittenWrongly()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, line);
        // Looped here instead of in the table, with new settings for each display. The first
        // failing check returns, so the displays after it go untried, and only the check on
        // finished names the display.
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            ArvaleRun arvale;
            const QByteArray settings =
                loopbackSettings({"0123456789AA=office"}, {"0123456789AA=1"});
            arvale.writeSettings(settings);
            const auto result = arvale.runToFailure(
                {"AABBCCDDEEFF", argument, "001A2B3C4D5E", "/WAKEUP", "/EXIT"}, display);
            QVERIFY2(result.finished, name);
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(display, "Arvale"));
            QCOMPARE(result.standardError, line);
            QCOMPARE(result.standardOutput, QByteArray());
            // The entry in the list is ticked, so /WAKEUP would add a packet if start-up went on
            // past the wrong switch; the second MAC would as well.
            QCOMPARE(result.datagrams, packetsFor({"AABBCCDDEEFF"}));
            QCOMPARE(arvale.readSettings(), settings);
        }
    }

    // The first program's own words keep its rule, and so does anything that
    // is no switch of ours; a name of the list gets a hint, the status as it was.
    void skippedWithOrWithoutHint_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("standardError");

        QTest::newRow("/EXIT:") << QByteArray("/EXIT:") << QByteArray();
        QTest::newRow("EXIT") << QByteArray("EXIT") << QByteArray();
        QTest::newRow("-EXIT") << QByteArray("-EXIT") << QByteArray();
        QTest::newRow("/WAKEUP:") << QByteArray("/WAKEUP:") << QByteArray();
        // Begins with /WAKE and has an equals sign, as /wake=lab above, but the word up to the
        // sign is another one, so no message about /WAKE appears.
        QTest::newRow("/WAKEUP=1") << QByteArray("/WAKEUP=1") << QByteArray();
        QTest::newRow("/HELP") << QByteArray("/HELP") << QByteArray();
        QTest::newRow("/HELP:") << QByteArray("/HELP:") << QByteArray();
        QTest::newRow("a longer word than a switch") << QByteArray("/VERBOSITY") << QByteArray();
        QTest::newRow("/WAITS:5") << QByteArray("/WAITS:5") << QByteArray();
        QTest::newRow("a word of no list") << QByteArray("nobody") << QByteArray();
        // The entry without a name is no reason for a hint.
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a name")
            << QByteArray("Office PC")
            << QByteArray("Arvale: \"Office PC\" is not a MAC address: use /WAKE:\"Office PC\"\n");
        QTest::newRow("a name in another case")
            << QByteArray("SPARE")
            << QByteArray("Arvale: \"SPARE\" is not a MAC address: use /WAKE:\"SPARE\"\n");
        QTest::newRow("a group")
            << QByteArray("first floor")
            << QByteArray(
                   "Arvale: \"first floor\" is not a MAC address: use /WAKE:\"first floor\"\n");
    }

    void skippedWithOrWithoutHint()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, standardError);
        ArvaleRun arvale;
        arvale.writeSettings(namedList());
        const auto result = arvale.run({argument, "/EXIT"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError, standardError);
        QCOMPARE(result.datagrams, Bytes());
    }

    // The Windows and Unix habits, standing alone; not alone they are
    // skipped as anything else.
    void shortForms_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("longForm");
        QTest::newRow("-h") << QByteArray("-h") << QByteArray("--help");
        QTest::newRow("/?") << QByteArray("/?") << QByteArray("--help");
        QTest::newRow("-V") << QByteArray("-V") << QByteArray("--version");
    }

    void shortForms()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, longForm);
        ArvaleRun reference;
        // The long form's output is the expected text, so the test holds no copy of it. The check
        // for emptiness keeps two silent runs from passing as equal.
        const auto expected = reference.run({longForm});
        QCOMPARE(expected.exitCode, 0);
        QVERIFY(!expected.standardOutput.isEmpty());

        ArvaleRun arvale;
        const auto result = arvale.run({argument});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.standardOutput, expected.standardOutput);
        // No start-up: no settings file.
        QCOMPARE(arvale.readSettings(), QByteArray());

        // With company the argument has no effect: no text is printed, the MAC after it is sent
        // and /EXIT ends the run.
        ArvaleRun notAlone;
        notAlone.writeSettings(loopbackSettings());
        const auto skipped = notAlone.run({argument, "0123456789AA", "/EXIT"});
        QCOMPARE(skipped.exitCode, 0);
        QCOMPARE(skipped.standardOutput, QByteArray());
        QCOMPARE(skipped.datagrams, packetsFor({"0123456789AA"}));
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestArguments)
#include "tst_arguments.moc"
