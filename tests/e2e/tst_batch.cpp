// Batch use of the real executable: arguments, /WAKEUP, /EXIT, errors,
// exit status and the settings file, with datagrams caught on loopback.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using Bytes = QList<QByteArray>;

#ifdef Q_OS_WIN
// Also tells the platforms apart at run time: where it is empty, a renamed copy loses the last
// part of its own name as if that were the extension.
static const QString kExecutableSuffix = QStringLiteral(".exe");
#else
static const QString kExecutableSuffix;
#endif

// The usual path is settings into an ArvaleRun, one run of the program, then checks of status,
// output, datagrams and the file read back. When start-up fails, the file must be byte for byte as
// before; after an ordinary run the added position keys show that the save took place.
class TestBatch : public QObject
{
    Q_OBJECT

private:
    // The word that marks the program's remark about a headless run without /EXIT. Looking only
    // for this word leaves the wording free; where /EXIT was given, it must be absent.
    static QByteArray notice() { return QByteArrayLiteral("/EXIT"); }

    // Compares as hex text, so a failure prints readable packets, and covers order and number as
    // well. A failed QCOMPARE in here returns from this function only: the test is marked as
    // failed, but its remaining checks still run.
    static void checkSent(const ArvaleRun::Result& result, const Bytes& macs)
    {
        QStringList got;
        for (const QByteArray& d : result.datagrams)
            got << QString::fromLatin1(d.toHex());
        QStringList want;
        for (const QByteArray& m : macs)
            want << QString::fromLatin1(magicPacketFor(m).toHex());
        QCOMPARE(got, want);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
    }

    void macArgumentSendsExactPacket()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({}, {}));
        const auto result = arvale.run({"0123456789aa", "/EXIT"});
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.datagrams.size(), 1);
        const QByteArray packet = result.datagrams.first();
        // Six bytes of FF and sixteen copies of the six-byte MAC: 6 + 16 * 6 = 102. The bytes are
        // spelled out in this test rather than taken from magicPacketFor(), which the other tests
        // rely on.
        QCOMPARE(packet.size(), 102);
        QCOMPARE(packet.left(6), QByteArray(6, char(0xFF)));
        const QByteArray mac("\x01\x23\x45\x67\x89\xAA", 6);
        // Row 1 starts at byte 6 and row 16 at byte 96, so the last ends exactly at 102.
        for (int row = 1; row <= 16; ++row)
            QCOMPARE(packet.mid(row * 6, 6), mac);
        // The save at exit ran: the position keys are in the file now.
        const QByteArray ini = arvale.readSettings();
        QVERIFY2(ini.contains("Top="), ini.constData());
        QVERIFY(ini.contains("Host=127.0.0.1\r\n"));
        QVERIFY2(!result.standardError.contains(notice()), result.standardError.constData());
    }

    void arguments_data()
    {
        QTest::addColumn<Bytes>("macList");
        QTest::addColumn<Bytes>("checkList");
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<Bytes>("sent");

        const Bytes three{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"};
        const Bytes ticks{"001A2B3C4D5E=1", "00E0AB123456=0", "A0B1C2D3E4F5=1"};
        const Bytes ticked{"001A2B3C4D5E", "A0B1C2D3E4F5"};

        QTest::newRow("lower-case exit")
            << Bytes{} << Bytes{} << Bytes{"0123456789AA", "/exit"} << Bytes{"0123456789AA"};
        QTest::newRow("mixed-case exit")
            << Bytes{} << Bytes{} << Bytes{"/Exit", "0123456789AA"} << Bytes{"0123456789AA"};
        // /EXIT takes effect after the other arguments, wherever it stands, so both MACs behind it
        // are still sent.
        QTest::newRow("exit first, two after it")
            << Bytes{} << Bytes{} << Bytes{"/EXIT", "0123456789AA", "AABBCCDDEEFF"}
            << Bytes{"0123456789AA", "AABBCCDDEEFF"};
        // Two entries are ticked, so had /WAKEUP: or WAKEUP counted as the switch, packets would
        // appear. The real /EXIT at the end lets the run finish.
        QTest::newRow("not switches, not MAC texts")
            << three << ticks << Bytes{"-EXIT",    "EXIT",   "/EXIT:", "/HELP", "0123456789AAB",
                                       "/WAKEUP:", "WAKEUP", "",       "/EXIT"}
            << Bytes{};
        QTest::newRow("lower-case wakeup") << three << ticks << Bytes{"/wakeup", "/EXIT"} << ticked;
        QTest::newRow("valid, invalid, wakeup")
            << three << ticks << Bytes{"0123456789AA", "0123456789AG", "/WAKEUP", "/EXIT"}
            << Bytes{"0123456789AA", "001A2B3C4D5E", "A0B1C2D3E4F5"};
        QTest::newRow("wakeup twice")
            << three << ticks << Bytes{"/WAKEUP", "/WAKEUP", "/EXIT"} << ticked + ticked;
        // Only the first entry has a line in [CheckList]; the two without one count as not ticked
        // either.
        QTest::newRow("wakeup with nothing ticked")
            << three << Bytes{"001A2B3C4D5E=0"} << Bytes{"/WAKEUP", "/EXIT"} << Bytes{};
        // One [CheckList] line ticks both entries, because the letter case of the MAC makes no
        // difference, and each sends its own packet with the same bytes.
        QTest::newRow("same MAC twice, one in lower case")
            << Bytes{"0123456789AA=upper", "0123456789aa=lower"} << Bytes{"0123456789AA=1"}
            << Bytes{"/WAKEUP", "/EXIT"} << Bytes{"0123456789AA", "0123456789AA"};
#ifdef Q_OS_WIN
        // The words of one command line, which the program cuts itself.
        QTest::newRow("quote groups inside a word")
            << Bytes{} << Bytes{} << Bytes{"01\"23\"456789AA", "/EXIT"} << Bytes{"0123456789AA"};
        // The quotes go and the blank stays: 7 + 1 + 5 = 13 bytes, which is no MAC.
        QTest::newRow("a quoted blank makes one word of 13 bytes")
            << Bytes{} << Bytes{} << Bytes{"\"0123456 789AA\"", "/EXIT"} << Bytes{};
        QTest::newRow("a lone pair of quotes is no argument")
            << Bytes{} << Bytes{} << Bytes{"AABBCCDDEEFF", "\"\"", "0123456789AA", "/EXIT"}
            << Bytes{"AABBCCDDEEFF", "0123456789AA"};
        QTest::newRow("a tab after a quote group separates")
            << Bytes{} << Bytes{} << Bytes{"\"0123456789AA\"\t/EXIT"} << Bytes{"0123456789AA"};
#else
        // The program gets the quotes as part of the text, 14 characters in all, and skips it.
        QTest::newRow("quotes are the shell's, not ours")
            << Bytes{} << Bytes{} << Bytes{"01\"23\"456789AA", "/EXIT"} << Bytes{};
#endif
    }

    void arguments()
    {
        QFETCH(Bytes, macList);
        QFETCH(Bytes, checkList);
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, sent);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings(macList, checkList));
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, sent);
        // /EXIT is in every row in some spelling, so the remark here would mean that the program
        // did not recognise it.
        QVERIFY2(!result.standardError.contains(notice()), result.standardError.constData());
    }

    void headlessWithoutExitEndsAndSaves_data()
    {
        QTest::addColumn<int>("display");
        QTest::newRow("offscreen platform") << int(ArvaleRun::Display::Offscreen);
#ifndef Q_OS_WIN
        QTest::newRow("no display at all") << int(ArvaleRun::Display::None);
#else
        // A task run while nobody is logged on: its window would wait unseen.
        QTest::newRow("window station nobody sees") << int(ArvaleRun::Display::Unseen);
#endif
    }

    void headlessWithoutExitEndsAndSaves()
    {
        QFETCH(int, display);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"0123456789AA=x"}, {"0123456789AA=1"}));
        const auto result = arvale.run({"AABBCCDDEEFF"}, ArvaleRun::Display(display));
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        // The ticked entry in the file must not be sent to: there is no /WAKEUP, only the one MAC
        // argument.
        checkSent(result, {"AABBCCDDEEFF"});
        QVERIFY2(result.standardError.contains(notice()), result.standardError.constData());
        const QByteArray ini = arvale.readSettings();
        QVERIFY2(ini.contains("Top=") && ini.contains("0123456789AA=x"), ini.constData());
    }

    // Each under every display a failing run is tried under: headless, the
    // line alone; on a desktop, the box too, and the run ends once it is
    // answered.
    void sendErrorEndsStartUp_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("display");
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            QTest::addRow("unknown host, %s", name)
                << QByteArray("nosuchhost.invalid") << QByteArray("Arvale: Host Lookup Canceled.")
                << int(display);
            QTest::addRow("empty host, %s", name)
                << QByteArray() << QByteArray("Arvale: Null Remote Address.") << int(display);
            QTest::addRow("null address, %s", name)
                << QByteArray("0.0.0.0") << QByteArray("Arvale: Null Remote Address.")
                << int(display);
            // Far longer than a DNS name can be; it has to end in the same message as a name that
            // is not found.
            QTest::addRow("100,000-character host, %s", name)
                << QByteArray(100000, 'h') << QByteArray("Arvale: Host Lookup Canceled.")
                << int(display);
        }
    }

    void sendErrorEndsStartUp()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, message);
        QFETCH(int, display);
        // Only this host is a name that a DNS server could be asked for; the other rows run
        // without a namespace as well.
        if (host == "nosuchhost.invalid" && !InLoopbackNamespace())
            QSKIP("would ask the system's name server; needs a network namespace of its own");
        ArvaleRun arvale;
        // The comment line at the end is covered by the byte comparison below, so a file written
        // anew without it would fail the test.
        const QByteArray before =
            settingsText(host, {"0123456789AA=x"}, {"0123456789AA=1"}) + "; kept as is\r\n";
        arvale.writeSettings(before);
        // The failing MAC stands first, so the run ends before the second one is sent and before
        // anything is saved.
        const auto result = arvale.runToFailure({"0123456789AA", "/EXIT", "AABBCCDDEEFF"},
                                                ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError, message + '\n');
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        checkSent(result, {});
        QCOMPARE(arvale.readSettings(), before);
    }

    // A datagram the network refuses is no success: start-up ends there.
    void refusedSendEndsStartUp()
    {
#ifdef Q_OS_WIN
        QSKIP("needs a network namespace of the run's own");
#endif
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"0123456789AA=x"}, {"0123456789AA=1"});
        arvale.writeSettings(before);
        arvale.setNetworkDown(true);
        const auto result = arvale.run({"/WAKEUP", "/EXIT", "AABBCCDDEEFF"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        // The reason is the system's own text for ENETUNREACH, fetched through strerror() instead
        // of spelled out. The ticked entry is the first send, so its refusal already ends the run.
        QCOMPARE(result.standardError, "Arvale: Unable to send to 127.0.0.1: " +
                                           QByteArray(std::strerror(ENETUNREACH)) + ".\n");
        QCOMPARE(arvale.readSettings(), before);
    }

    // `Arvale ... 2>&1 | true`: the lines have no reader, the run goes on and saves.
    void closedStandardErrorStillSaves()
    {
#ifdef Q_OS_WIN
        QSKIP("a pipe without reader is a Linux set-up of the runner's");
#endif
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"0123456789AA=x"}, {"0123456789AA=1"}));
        arvale.setStandardErrorClosed(true);
        // Without /EXIT and without a display the program writes its remark to standard error. On
        // Linux a write to a pipe without reader raises SIGPIPE, which by default kills the
        // process, so the run must get past that to send and save.
        const auto result = arvale.run({"0123456789BB", "/WAKEUP"}, ArvaleRun::Display::None);
        QVERIFY(result.finished);
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, {"0123456789BB", "0123456789AA"});
        QVERIFY2(arvale.readSettings().contains("\r\nTop=-1\r\n"),
                 arvale.readSettings().constData());
    }

    // The file's bytes after a save: the keys the program adds, CR LF after
    // each, and names in a double-byte code page exactly as they were.
    void saveKeepsTheFilesBytes()
    {
        ArvaleRun arvale;
        // In the second name the byte after each high byte is a backslash. Code that read the text
        // byte by byte and treated backslashes as special would damage it.
        const QByteArray big5Names = "[MacList]\r\n"
                                     "001A2B3C4D5E=\xBE\xF7\xBE\xB9\xAB\xC7\r\n"
                                     "00E0AB123456=\xB3\\\xA5\\\r\n"
                                     "[CheckList]\r\n"
                                     "001A2B3C4D5E=1\r\n"
                                     "00E0AB123456=0\r\n";
        // [Last] starts with Host alone, so the expected text shows where a save puts Top, Left,
        // Name and Mac: behind the present key and before the next section.
        arvale.writeSettings("[Last]\r\nHost=127.0.0.1\r\n" + big5Names);
        const auto result = arvale.run({"/WAKEUP", "/EXIT"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, {"001A2B3C4D5E"});
        QCOMPARE(arvale.readSettings(), "[Last]\r\nHost=127.0.0.1\r\nTop=-1\r\nLeft=-1\r\n"
                                        "Name=\r\nMac=\r\n" +
                                            big5Names);
    }

    // Rows shared by three tests, whose own _data functions call this one. Qt Test does not run it
    // as a test, because its name ends in _data.
    static void failureDisplays_data()
    {
        QTest::addColumn<int>("display");
        for (const auto& [name, display] : ArvaleRun::failureDisplays())
            QTest::newRow(name) << int(display);
    }

    void badEntryNamedAfterEarlierOnesSent_data()
    {
        failureDisplays_data();
    }

    void badEntryNamedAfterEarlierOnesSent()
    {
        QFETCH(int, display);
        ArvaleRun arvale;
        // All three are ticked and the broken entry stands in the middle: the first packet goes
        // out, the second entry ends the run and the third is never reached.
        const QByteArray before = loopbackSettings(
            {"001A2B3C4D5E=first", "ZZ1A2B3C4D5E=hand edited", "A0B1C2D3E4F5=after"},
            {"001A2B3C4D5E=1", "ZZ1A2B3C4D5E=1", "A0B1C2D3E4F5=1"});
        arvale.writeSettings(before);
        const auto result = arvale.runToFailure({"/WAKEUP", "/EXIT"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        checkSent(result, {"001A2B3C4D5E"});
        QVERIFY2(result.standardError.contains("ZZ1A2B3C4D5E"), result.standardError.constData());
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        QCOMPARE(arvale.readSettings(), before);
    }

    // The extension goes: MyTool.Setup.exe keeps MyTool.Setup.ini, and a
    // file without one, MyTool.Setup, keeps MyTool.ini.
    void renamedCopyUsesItsOwnFileAndTitle_data()
    {
        failureDisplays_data();
    }

    void renamedCopyUsesItsOwnFileAndTitle()
    {
        QFETCH(int, display);
        ArvaleRun arvale(QStringLiteral("MyTool.Setup") + kExecutableSuffix);
        QCOMPARE(arvale.settingsPath(),
                 arvale.folder() + (kExecutableSuffix.isEmpty()
                                        ? QStringLiteral("/MyTool.ini")
                                        : QStringLiteral("/MyTool.Setup.ini")));
        // An empty host in the copy's own file makes the send fail, while Arvale.ini has a host
        // that works. So the failure itself shows which file was read.
        arvale.writeSettings(settingsText(QByteArray()));
        // Neither Arvale.ini nor the other name's file is read.
        QFile other(arvale.folder() + QStringLiteral("/Arvale.ini"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(loopbackSettings({}, {}));
        other.close();
        const auto result =
            arvale.runToFailure({"0123456789AA", "/EXIT"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        // The title is the file name up to its first dot, with a capital first letter and the rest
        // in small ones: MyTool.Setup and MyTool.Setup.exe both become Mytool, though their
        // settings files differ in name.
        QCOMPARE(result.standardError, "Mytool: Null Remote Address.\n");
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Mytool"));
        checkSent(result, {});
    }

    // The window has gone when the save fails: on a desktop the box comes
    // after it, headless the line alone.
    void failedSaveAtExitIsReported_data()
    {
        failureDisplays_data();
    }

    void failedSaveAtExitIsReported()
    {
        QFETCH(int, display);
        // A file that can be read and not written: the load works, the save
        // has nowhere to go.
        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        const QByteArray old = loopbackSettings();
        arvale.writeSettings(old);
#ifdef Q_OS_WIN
        // Held open by another program that lets others only read it (an
        // editor, a scanner); Wine, like root, passes over the read-only
        // attribute, never over a share mode.
        const HANDLE held =
            CreateFileW(reinterpret_cast<const wchar_t*>(arvale.settingsPath().utf16()),
                        GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        // Runs on early returns from QVERIFY too, and otherwise after the last check:
        // readSettings() below works while the handle is open, since reading is shared.
        const auto release = qScopeGuard([&] { CloseHandle(held); });
#else
        // In a folder that takes no new file, bound by permission bits.
        const QString folder = arvale.folder();
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(arvale.settingsPath(), readOnly));
        // Without the folder's write bit the program cannot save by way of a new file put in place
        // of the old one either. The execute bits stay, as files in the folder cannot be reached
        // without them.
        QVERIFY(QFile::setPermissions(folder, readOnly | QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther));
        // Declared after arvale and so run before its destructor, also when a check returns early:
        // files can be removed from the folder only once it is writable again.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Root passes over permission bits, so without this a test started by root would see the
        // save succeed.
        arvale.setBoundByPermissions(true);
#endif
        const auto result = arvale.runToFailure({"/EXIT"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        // With the system's reason.
        const QByteArray named = "Arvale: Unable to write to " +
                                 QDir::toNativeSeparators(arvale.settingsPath()).toLocal8Bit() +
                                 ": ";
#ifdef Q_OS_WIN
        // The reason's wording depends on the system's language. It is enough that at least one
        // character stands between the colon with its blank and the closing full stop.
        const qsizetype at = result.standardError.indexOf(named);
        QVERIFY2(at >= 0 && result.standardError.indexOf(".\n", at) > at + named.size(),
                 result.standardError.constData());
#else
        QVERIFY2(result.standardError.contains(named + std::strerror(EACCES) + ".\n"),
                 result.standardError.constData());
#endif
        // A save that fails must not leave the file emptied or half written.
        QCOMPARE(arvale.readSettings(), old);
    }

#ifdef Q_OS_WIN
    // What stands where the settings file should be and cannot be read as
    // one: a folder, or a file another program holds open without sharing.
    // Start-up ends there, and the thing is left as it was. (Permission
    // bits, FIFOs and links to devices are Linux's own: tst_unreadable.)
    void unreadableSettingsEndStartUp_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("display");
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            QTest::addRow("a folder, %s", name) << true << int(display);
            QTest::addRow("held without sharing, %s", name) << false << int(display);
        }
    }

    void unreadableSettingsEndStartUp()
    {
        QFETCH(bool, folder);
        QFETCH(int, display);
        ArvaleRun arvale(QStringLiteral("Arvale.exe"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        const QString path = arvale.settingsPath();
        const QByteArray content = loopbackSettings({"0123456789AA=lab"}, {"0123456789AA=1"});
        HANDLE held = INVALID_HANDLE_VALUE;
        if (folder) {
            QVERIFY(QDir().mkdir(path));
        } else {
            arvale.writeSettings(content);
            // Share mode 0 keeps others from opening the file even for reading, as long as this
            // handle is open. The file has to be written first, as OPEN_EXISTING creates none.
            held = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            QVERIFY(held != INVALID_HANDLE_VALUE);
        }
        const auto release = qScopeGuard([&] {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
        });
        const auto result = arvale.runToFailure({"/EXIT"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        // With the system's reason, in the run's language.
        const QByteArray named =
            "Arvale: Unable to read " + QDir::toNativeSeparators(path).toLocal8Bit() + ": ";
        // Three conditions make it one complete line: it starts with the path, a reason of at
        // least one character follows, and there is a single line end.
        QVERIFY2(result.standardError.startsWith(named) &&
                     result.standardError.indexOf(".\n") > named.size() &&
                     result.standardError.count('\n') == 1,
                 result.standardError.constData());
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        QVERIFY(result.datagrams.isEmpty());
        if (folder) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // The test cannot read the file itself while it is held. Swapping in the invalid value
            // keeps the guard from closing the same handle twice.
            CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
            QCOMPARE(arvale.readSettings(), content);
        }
        // Nothing besides the program and what stood there before: no temporary or replacement
        // file is left behind.
        QCOMPARE(QDir(arvale.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("Arvale.exe"), QStringLiteral("Arvale.ini")}));
    }

    // The command line a shortcut gives: the program's path in quotes, with
    // a blank in it, and the switches in lower case.
    void commandLineFromAFolderWithBlanks()
    {
        // Declared before arvale, so it is destroyed after it and the folder outlives the run.
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("Program Files/Arvale"));
        QVERIFY(QDir().mkpath(folder));
        // If the command line were cut at the blank in Program Files, the rest of the path would
        // become the first argument.
        ArvaleRun arvale(QStringLiteral("Arvale.exe"), folder);
        QVERIFY(arvale.isValid());
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=x"}, {"001A2B3C4D5E=1"}));
        const auto result = arvale.run({"0123456789aa", "/wakeup", "/exit"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, {"0123456789AA", "001A2B3C4D5E"});
        const QByteArray ini = arvale.readSettings();
        QVERIFY2(ini.contains("Top=") && ini.contains("Host=127.0.0.1\r\n"), ini.constData());
    }

    // A folder named with a character neither code page 1252 nor 950 has
    // (Hangul): the program finds its file by the wide name. Only the
    // file's ticked entry and host can make /WAKEUP send anything.
    void folderNamedBeyondTheCodePage()
    {
        QTemporaryDir base;
        // Written as UTF-16 escapes, so the name does not depend on the encoding in which the
        // source is read.
        const QString folder = base.filePath(QString::fromUtf16(u"\u5DE5\u5177 \uD55C"));
        QVERIFY(QDir().mkpath(folder));
        ArvaleRun arvale(QStringLiteral("Arvale.exe"), folder);
        QVERIFY(arvale.isValid());
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=x"}, {"001A2B3C4D5E=1"}));
        const auto result = arvale.run({"/WAKEUP", "/EXIT"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, {"001A2B3C4D5E"});
        QVERIFY(arvale.readSettings().contains("Top="));
    }

    // Windows always has a desktop: without the offscreen platform the real
    // window shows for a moment after /EXIT, and the run ends as a batch run.
    void desktopRunWithExit()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"0123456789AA=x"}, {"0123456789AA=1"}));
        // Display::None stands for the desktop here; on Linux the same value is used for a run
        // with no display at all.
        const auto result =
            arvale.run({"/WAKEUP", "AABBCCDDEEFF", "/EXIT"}, ArvaleRun::Display::None);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        checkSent(result, {"0123456789AA", "AABBCCDDEEFF"});
        QVERIFY2(!result.standardError.contains(notice()), result.standardError.constData());
        const QByteArray ini = arvale.readSettings();
        QVERIFY2(ini.contains("Top=") && ini.contains("0123456789AA=x"), ini.constData());
    }
#endif
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestBatch)
#include "tst_batch.moc"
