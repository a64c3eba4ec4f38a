// The list in and out on the command line, with the real executable: each
// kind of list file users have, told apart by its content; the lines that
// could not be taken on standard error, the summary on standard output, the
// settings file as the usual save writes it, and nothing changed where a
// file cannot be read, is no list or a command is not alone.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"
#include "VethBroadcast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

using Bytes = QList<QByteArray>;

namespace {

// What the save adds to a [Last] section that had only the host.
const QByteArray kSavedLast = "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The lines of one section, header and all.
QByteArray section(const QByteArray& settings, const QByteArray& name)
{
    const qsizetype start = settings.indexOf("[" + name + "]");
    if (start < 0)
        return QByteArray();
    const qsizetype end = settings.indexOf("\r\n[", start);
    return settings.mid(start, end < 0 ? -1 : end + 2 - start);
}

// The per-machine sections' keys in order: the save writes them in an order
// of its own, which nothing reads.
QByteArray withOptionKeysSorted(const QByteArray& settings)
{
    QList<QByteArray> lines = settings.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line != "[HostList]\r" && line != "[PortList]\r" && line != "[PasswordList]\r" &&
            line != "[IpList]\r")
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !lines.at(end).startsWith('[') && !lines.at(end).isEmpty())
            ++end;
        std::sort(lines.begin() + i + 1, lines.begin() + end);
        i = end - 1;
    }
    return lines.join('\n');
}

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void import_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("errors");   // standard error: the lines not taken
        QTest::addColumn<QByteArray>("report");   // standard output: the summary
        QTest::addColumn<QByteArray>("settings"); // after the run

        const Bytes before{"001A2B3C4D5E=Server"};
        QTest::newRow("csv")
            << QByteArray("\xEF\xBB\xBFMAC,Name,Checked\r\n"
                          "\r\n"
                          "00:1a:2b:3c:4d:5e,again,1\r\n"
                          "00-E0-AB-12-34-56,\"Lab, 2\",1\r\n"
                          "00E0AB123456,twice,0\r\n"
                          "GG:00:00:00:00:01,bad,0\r\n"
                          "A0B1C2D3E4F5,Spare\r\n")
            << QByteArray("line 6: invalid MAC address \"GG:00:00:00:00:01\"\n")
            << QByteArray("2 added, 2 skipped (already in the list), 1 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "00E0AB123456=Lab, 2", "A0B1C2D3E4F5=Spare"},
                   {"001A2B3C4D5E=0", "00E0AB123456=1", "A0B1C2D3E4F5=0"}, kSavedLast);
        // A spreadsheet's export where the decimal comma is usual: the first
        // line decides the separator, and the columns are named as it names them.
        QTest::newRow("csv with semicolons from a spreadsheet")
            << QByteArray("\xEF\xBB\xBFName;MAC-Adresse;IP-Adresse\r\n"
                          "Lab, 2;00-E0-AB-12-34-56;10.250.0.2\r\n"
                          "Server again;00:1a:2b:3c:4d:5e;\r\n"
                          "\"Spare; old\";A0B1C2D3E4F5;\r\n")
            << QByteArray() << QByteArray("2 added, 1 skipped (already in the list), 0 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "00E0AB123456=Lab, 2", "A0B1C2D3E4F5=Spare; old"},
                   {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"}, kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\n";
        QTest::newRow("csv with the header names tools write")
            << QByteArray("Name,MAC Address,IP\n"
                          "lab-pc,00:e0:ab:12:34:56,10.250.0.2\n"
                          "short,00:e0:ab,10.250.0.3\n")
            << QByteArray("line 3: invalid MAC address \"00:e0:ab\"\n")
            << QByteArray("1 added, 0 skipped (already in the list), 1 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=lab-pc"},
                                {"001A2B3C4D5E=0", "00E0AB123456=0"}, kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\n";
        // "Host name" is a name, not the machine's own wake host; a tab
        // separator is no blank to pass over, even before a field.
        QTest::newRow("csv with tabs")
            << QByteArray("Host name\tHardware_Address\tIPv4\tNote\r\n"
                          "lab pc\t00-E0-AB-12-34-56\t10.250.0.2\t\"a\tb\"\r\n"
                          "\tA0B1C2D3E4F5\t\t\r\n")
            << QByteArray() << QByteArray("2 added, 0 skipped (already in the list), 0 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=lab pc", "A0B1C2D3E4F5="},
                                {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"},
                                kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\n";
        // Expiry, MAC, IP, name ("*": none) and client id; the server's DUID
        // and the leases of IPv6, which name no MAC, are no machines.
        QTest::newRow("dnsmasq leases")
            << QByteArray("duid 00:01:00:01:2c:1f:aa:bb:02:00:00:00:00:01\n"
                          "1798797600 00:e0:ab:12:34:56 10.250.0.2 lab-pc 01:00:e0:ab:12:34:56\n"
                          "1798797700 a0:b1:c2:d3:e4:f5 10.250.0.3 * *\n"
                          "1798797800 00:1a:2b:3c:4d:5e 10.250.0.4 server *\n"
                          "1798797900 305419896 fd00::5 v6host 00:01:00:01:2c:1f:aa:bb\n"
                          "1798798000 zz:00:00:00:00:01 10.250.0.6 bad *\n")
            << QByteArray("line 6: invalid MAC address \"zz:00:00:00:00:01\"\n")
            << QByteArray("2 added, 1 skipped (already in the list), 1 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=lab-pc", "A0B1C2D3E4F5="},
                                {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"},
                                kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\nA0B1C2D3E4F5=10.250.0.3\r\n";
        // A lease is written again each time it changes: the first of a MAC
        // is taken. A lease without hardware (a free one) names no machine.
        QTest::newRow("dhcpd leases")
            << QByteArray("# The format of this file is documented in the dhcpd.leases(5) "
                          "manual page.\n"
                          "\n"
                          "authoring-byte-order little-endian;\n"
                          "server-duid \"\\000\\001\\000\\001*\\241;{\\\"\";\n"
                          "\n"
                          "lease 10.250.0.2 {\n"
                          "  starts 5 2027/01/01 10:00:00;\n"
                          "  binding state active;\n"
                          "  hardware ethernet 00:e0:ab:12:34:56;\n"
                          "  uid \"\\001\\000\\340\\253\\0224V\";\n"
                          "  client-hostname \"lab-pc\";\n"
                          "}\n"
                          "lease 10.250.0.3 {\n"
                          "  binding state free;\n"
                          "}\n"
                          "lease 10.250.0.4 { hardware ethernet a0:b1:c2:d3:e4:f5; }\n"
                          "lease 10.250.0.5 {\n"
                          "  hardware ethernet 00:E0:AB:12:34:56; # renewed\n"
                          "  client-hostname \"lab-pc-renewed\";\n"
                          "}\n"
                          "lease 10.250.0.6 {\n"
                          "  hardware ethernet 0:e0:ab:12:34;\n"
                          "}\n")
            << QByteArray("line 22: invalid MAC address \"0:e0:ab:12:34\"\n")
            << QByteArray("2 added, 1 skipped (already in the list), 1 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=lab-pc", "A0B1C2D3E4F5="},
                                {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"},
                                kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\nA0B1C2D3E4F5=10.250.0.4\r\n";
        // Host declarations wherever they are: in a subnet, a group, alone.
        QTest::newRow("dhcpd.conf host declarations")
            << QByteArray("option domain-name \"lab.example\";\n"
                          "default-lease-time 600;\n"
                          "\n"
                          "subnet 10.250.0.0 netmask 255.255.255.0 {\n"
                          "  range 10.250.0.100 10.250.0.200;\n"
                          "  host lab-pc {\n"
                          "    hardware ethernet 00:E0:AB:12:34:56;\n"
                          "    fixed-address 10.250.0.2;\n"
                          "  }\n"
                          "}\n"
                          "group {\n"
                          "  host \"printer 2\" { hardware ethernet a0:b1:c2:d3:e4:f5; "
                          "fixed-address 10.250.0.3, 10.250.0.4; }\n"
                          "  host nomac { fixed-address 10.250.0.5; }\n"
                          "}\n"
                          "host server { hardware ethernet 00:1a:2b:3c:4d:5e; }\n")
            << QByteArray("line 13: no MAC address\n")
            << QByteArray("2 added, 1 skipped (already in the list), 1 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "00E0AB123456=lab-pc", "A0B1C2D3E4F5=printer 2"},
                   {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"}, kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\nA0B1C2D3E4F5=10.250.0.3\r\n";
        // The hardware address is the MAC, not the client id beside it.
        QTest::newRow("Kea lease file")
            << QByteArray("address,hwaddr,client_id,valid_lifetime,expire,subnet_id,fqdn_fwd,"
                          "fqdn_rev,hostname,state,user_context,pool_id\n"
                          "10.250.0.2,00:e0:ab:12:34:56,01:00:e0:ab:12:34:56,3600,1798797600,1,0,"
                          "0,lab-pc,0,,0\n"
                          "10.250.0.3,,01:02:03:04:05:06,3600,1798797600,1,0,0,,1,,0\n"
                          "10.250.0.4,a0:b1:c2:d3:e4:f5,,3600,1798797600,1,0,0,,0,,0\n")
            << QByteArray("line 3: no MAC address\n")
            << QByteArray("2 added, 0 skipped (already in the list), 1 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=lab-pc", "A0B1C2D3E4F5="},
                                {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"},
                                kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\nA0B1C2D3E4F5=10.250.0.4\r\n";
        // Export-Csv's type line first, every field quoted, the client id
        // with dashes.
        QTest::newRow("Windows DHCP server export")
            << QByteArray("#TYPE Microsoft.Management.Infrastructure.CimInstance#root/Microsoft/"
                          "Windows/DHCP/DhcpServerv4Lease\r\n"
                          "\"IPAddress\",\"ScopeId\",\"AddressState\",\"ClientId\",\"ClientType\","
                          "\"HostName\",\"LeaseExpiryTime\",\"ServerIP\"\r\n"
                          "\"10.250.0.2\",\"10.250.0.0\",\"Active\",\"00-e0-ab-12-34-56\","
                          "\"Dhcp\",\"lab-pc.lab.example\",\"1/3/2027 10:00:00 AM\","
                          "\"10.250.0.1\"\r\n"
                          "\"10.250.0.3\",\"10.250.0.0\",\"Active\",\"a0-b1-c2-d3-e4-f5\","
                          "\"Dhcp\",\"\",\"\",\"10.250.0.1\"\r\n")
            << QByteArray() << QByteArray("2 added, 0 skipped (already in the list), 0 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "00E0AB123456=lab-pc.lab.example", "A0B1C2D3E4F5="},
                   {"001A2B3C4D5E=0", "00E0AB123456=0", "A0B1C2D3E4F5=0"}, kSavedLast) +
                   "[IpList]\r\n00E0AB123456=10.250.0.2\r\nA0B1C2D3E4F5=10.250.0.3\r\n";
        QTest::newRow("ethers") << QByteArray("# lab\n"
                                              "8:0:20:1:2:3\talpha  # by the door\n"
                                              "\n"
                                              "00:1A:2B:3C:4D:5E beta\n"
                                              "not-a-mac gamma\n")
                                << QByteArray("line 5: invalid MAC address \"not-a-mac\"\n")
                                << QByteArray(
                                       "1 added, 1 skipped (already in the list), 1 not valid\n")
                                << loopbackSettings({"001A2B3C4D5E=Server", "080020010203=alpha"},
                                                    {"001A2B3C4D5E=0", "080020010203=0"},
                                                    kSavedLast);
        // An address where the name goes: the address is the machine's own,
        // and names it when no reverse lookup does (none answers here).
        QTest::newRow("ethers with addresses")
            << QByteArray("08:00:20:01:02:03 10.250.0.7\n"
                          "00E0AB123456 lab-pc\n")
            << QByteArray() << QByteArray("2 added, 0 skipped (already in the list), 0 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "080020010203=10.250.0.7", "00E0AB123456=lab-pc"},
                   {"001A2B3C4D5E=0", "080020010203=0", "00E0AB123456=0"}, kSavedLast) +
                   "[IpList]\r\n080020010203=10.250.0.7\r\n";
        // A comment line before the header is a line: its quote opens no field
        // that would run to the end of the file.
        QTest::newRow("csv after a comment with a quote")
            << QByteArray("# made by hand, \"do not edit\r\nMAC,Name\r\n00E0AB123456,Lab\r\n")
            << QByteArray() << QByteArray("1 added, 0 skipped (already in the list), 0 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab"},
                                {"001A2B3C4D5E=0", "00E0AB123456=0"}, kSavedLast);
        // Nothing to add: the file stays as it was, not even the save's [Last] keys.
        QTest::newRow("nothing new")
            << QByteArray("MAC,Name\n001a2b3c4d5e,same\n") << QByteArray()
            << QByteArray("0 added, 1 skipped (already in the list), 0 not valid\n")
            << loopbackSettings(before, {"001A2B3C4D5E=0"});
        // An empty ethers file is a list of no machine.
        QTest::newRow("empty") << QByteArray("# none yet\n\n") << QByteArray()
                               << QByteArray(
                                      "0 added, 0 skipped (already in the list), 0 not valid\n")
                               << loopbackSettings(before, {"001A2B3C4D5E=0"});
        // Values every wake or status round would refuse, by their own rules,
        // and a name the settings file would cut: reported, not stored.
        QTest::newRow("values no wake can use")
            << QByteArray("MAC,Name,Port,Password,Host,Ip\r\n"
                          "00E0AB123456,a,nine,,,\r\n"
                          "A0B1C2D3E4F5,b,9,zz:zz,,\r\n"
                          "0A0B0C0D0E0F,c,,,lab pc,\r\n"
                          "0B0C0D0E0F10,d,,,lab!,\r\n"
                          "0C0D0E0F1011,e,,,,0.0.0.0\r\n"
                          "0D0E0F101112,f,000009,A1:B2:C3:D4:E5:F6,*,10.250.0.2\r\n"
                          "0E0F10111213,") +
                   QByteArray(2048, 'n') + "\r\n0F1011121314," + QByteArray(2047, 'n') + "\r\n"
            << QByteArray(
                   "line 2: invalid port \"nine\" (1 to 65535)\n"
                   "line 3: invalid SecureOn password (12 hexadecimal digits or a dotted quad)\n"
                   "line 4: invalid host \"lab pc\" (an address, a host name or *)\n"
                   "line 5: invalid host \"lab!\" (an address, a host name or *)\n"
                   "line 6: invalid IP address \"0.0.0.0\" (an address or a host name)\n"
                   "line 8: the Name field is longer than 2047 bytes\n")
            << QByteArray("2 added, 0 skipped (already in the list), 6 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "0D0E0F101112=f",
                                 "0F1011121314=" + QByteArray(2047, 'n')},
                                {"001A2B3C4D5E=0", "0D0E0F101112=0", "0F1011121314=0"},
                                kSavedLast) +
                   "[HostList]\r\n0D0E0F101112=*\r\n[PortList]\r\n0D0E0F101112=000009\r\n"
                   "[PasswordList]\r\n0D0E0F101112=A1:B2:C3:D4:E5:F6\r\n"
                   "[IpList]\r\n0D0E0F101112=10.250.0.2\r\n";
        // A report line shows a control character, it does not send it.
        QTest::newRow("escape sequence in a bad line")
            << QByteArray("MAC,Name\n\x1B[2J,x\n")
            << QByteArray("line 2: invalid MAC address \"\\x1b[2J\"\n")
            << QByteArray("0 added, 0 skipped (already in the list), 1 not valid\n")
            << loopbackSettings(before, {"001A2B3C4D5E=0"});
    }

    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, errors);
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, settings);
        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=0"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("machines list.txt"));
        QVERIFY(writeFile(path, file));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.standardError, errors);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, report);
        QCOMPARE(withOptionKeysSorted(arvale.readSettings()), withOptionKeysSorted(settings));
        QVERIFY(result.datagrams.isEmpty());
    }

    // A file of no kind the import knows is named in one line, and nothing
    // is added: not a list of nothing, which would hide it.
    void notAList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("reason");

        QTest::newRow("a header without a MAC column")
            << QByteArray("Address;Name\r\n001A2B3C4D5E;x\r\n")
            << QByteArray("the first line has no MAC column");
        QTest::newRow("a header after comments")
            << QByteArray("# hosts\n\nName,Phone,Room\nlab,123,4\n")
            << QByteArray("the first line has no MAC column");
        QTest::newRow("text of another kind") << QByteArray("Dear all,\nthe lab's machines are\n")
                                              << QByteArray("the first line has no MAC column");
        QTest::newRow("a line without separators")
            << QByteArray("machines\n00E0AB123456 lab\n")
            << QByteArray("the first line, \"machines\", has no MAC address");
        // What the line holds is shown, its control characters escaped.
        QTest::newRow("a control character on the first line")
            << QByteArray("\x1B[2Jwake\n")
            << QByteArray("the first line, \"\\x1b[2Jwake\", has no MAC address");
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray("\xFF\xFEM\0A\0C\0,\0N\0a\0m\0e\0\r\0\n\0", 22)
            << QByteArray("it is in UTF-16, not UTF-8");
        QTest::newRow("UTF-16, big-endian, without one")
            << QByteArray("\0M\0A\0C\0,\0N\0a\0m\0e\0\n", 18)
            << QByteArray("it is in UTF-16, not UTF-8");
        QTest::newRow("UTF-32 with a byte order mark")
            << QByteArray("\xFF\xFE\0\0M\0\0\0A\0\0\0C\0\0\0\n\0\0\0", 20)
            << QByteArray("it is in UTF-32, not UTF-8");
    }

    void notAList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, reason);
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(before);
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("leases"));
        QVERIFY(writeFile(path, file));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(result.standardError,
                 "Arvale: " + QFile::encodeName(QDir::toNativeSeparators(path)) +
                     " is not a list Arvale reads: " + reason + ".\n");
        QCOMPARE(arvale.readSettings(), before);
    }

    // The list keeps the settings file's bytes: the system's 8-bit encoding,
    // the ANSI code page on Windows. A name it cannot hold is reported with
    // its line and left out, never written with stand-ins.
    void namesInTheSystemsEncoding()
    {
        const QStringList names{QStringLiteral("實驗室"), QStringLiteral("Café")};
        const Bytes macs{"00E0AB123456", "A0B1C2D3E4F5"};
        QByteArray file = "MAC,Name\r\n";
        QString errors;
        Bytes saved{"001A2B3C4D5E=Server"};
        Bytes checks{"001A2B3C4D5E=0"};
        int added = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            file += macs.at(i) + ',' + names.at(i).toUtf8() + "\r\n";
            const QByteArray local = names.at(i).toLocal8Bit();
            if (QString::fromLocal8Bit(local) == names.at(i)) {
                saved << macs.at(i) + '=' + local;
                checks << macs.at(i) + "=0";
                ++added;
            } else {
                errors += QStringLiteral("line %1: the name \"%2\" cannot be written in the "
                                         "system's code page\n")
                              .arg(i + 2)
                              .arg(names.at(i));
            }
        }
        const QString report =
            QStringLiteral("%1 added, 0 skipped (already in the list), %2 not valid\n")
                .arg(added)
                .arg(names.size() - added);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=0"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("names.csv"));
        QVERIFY(writeFile(path, file));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError, errors.toLocal8Bit());
        QCOMPARE(result.standardOutput, report.toLocal8Bit());
        QCOMPARE(arvale.readSettings(), loopbackSettings(saved, checks, kSavedLast));
    }

    // Read whole before the list changes: nothing is added, nothing written.
    void unreadableFileChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("no such file") << QStringLiteral("missing.csv") << false;
        QTest::newRow("a folder") << QStringLiteral("folder.csv") << true;
    }

    void unreadableFileChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(before);
        const QString path = QDir(arvale.folder()).filePath(name);
        if (folder)
            QVERIFY(QDir().mkdir(path));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QVERIFY2(result.standardError.startsWith("Arvale: Unable to read "),
                 result.standardError.constData());
        QVERIFY2(result.standardError.contains(QFile::encodeName(QDir::toNativeSeparators(path))),
                 result.standardError.constData());
        QCOMPARE(arvale.readSettings(), before);
    }

    // What one copy exports, another that has no list yet imports as it was;
    // what it would not take back is named, and left out.
    void exportThenImport_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("errors"); // the entries left out
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QByteArray>("imported"); // the report of the import into an empty list
        QTest::addColumn<QByteArray>("copied");   // its [MacList] and [CheckList]

        // The last name is "q" with its quotes: the file's read drops a pair.
        const QByteArray whole =
            loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab, \"2\"",
                              "A0B1C2D3E4F5=", "0A0B0C0D0E0F=a=b", "0B0C0D0E0F10=\"\"q\"\""},
                             {"001A2B3C4D5E=1", "00E0AB123456=0", "A0B1C2D3E4F5=1",
                              "0A0B0C0D0E0F=0", "0B0C0D0E0F10=0"});
        QTest::newRow("the same list")
            << whole << QByteArray() << QByteArray("5 exported\n")
            << QByteArray("MAC,Name,Checked\r\n"
                          "001A2B3C4D5E,Server,1\r\n"
                          "00E0AB123456,\"Lab, \"\"2\"\"\",0\r\n"
                          "A0B1C2D3E4F5,,1\r\n"
                          "0A0B0C0D0E0F,a=b,0\r\n"
                          "0B0C0D0E0F10,\"\"\"q\"\"\",0\r\n")
            << QByteArray("5 added, 0 skipped (already in the list), 0 not valid\n")
            << section(whole, "MacList") + section(whole, "CheckList");
        // Keys of a hand-edited or older file that are no MAC address, and a
        // value the import refuses.
        QTest::newRow("what the import would not take back")
            << loopbackSettings(
                   {"001A2B3C4D5E-old=third", "Lab printer=x", "00E0AB123456=Lab",
                    "A0B1C2D3E4F5=Spare"},
                   {"001A2B3C4D5E-old=1", "Lab printer=0", "00E0AB123456=1", "A0B1C2D3E4F5=0"}) +
                   "[PortList]\r\nA0B1C2D3E4F5=nine\r\n"
            << QByteArray("entry 1 left out: invalid MAC address \"001A2B3C4D5E-old\"\n"
                          "entry 2 left out: invalid MAC address \"Lab printer\"\n"
                          "entry 4 left out: invalid port \"nine\" (1 to 65535)\n")
            << QByteArray("1 exported\n")
            << QByteArray("MAC,Name,Checked,Host,Port,Password,Ip\r\n00E0AB123456,Lab,1,,,,\r\n")
            << QByteArray("1 added, 0 skipped (already in the list), 0 not valid\n")
            << QByteArray("[MacList]\r\n00E0AB123456=Lab\r\n[CheckList]\r\n00E0AB123456=1\r\n");
    }

    void exportThenImport()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, errors);
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, csv);
        QFETCH(QByteArray, imported);
        QFETCH(QByteArray, copied);
        ArvaleRun source;
        source.writeSettings(settings);
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("list.csv"));

        const auto exported = source.run({"--export", QFile::encodeName(path)});
        QVERIFY(exported.finished);
        QCOMPARE(exported.standardError, errors);
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.standardOutput, report);
        QCOMPARE(source.readSettings(), settings);
        QCOMPARE(readFile(path), csv);

        ArvaleRun target;
        const auto result = target.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, imported);
        const QByteArray saved = target.readSettings();
        QCOMPARE(section(saved, "MacList") + section(saved, "CheckList"), copied);
    }

    // The list would be lost, or the program itself: by whatever name.
    void exportNeverOntoItsOwnFiles_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("reason");
        const QByteArray settings = "that is the program's own settings file";
        QTest::newRow("the settings file") << QStringLiteral("settings") << settings;
        QTest::newRow("a hard link to it") << QStringLiteral("hard link") << settings;
#ifdef Q_OS_WIN
        QTest::newRow("its name in capitals") << QStringLiteral("capitals") << settings;
#else
        QTest::newRow("a symbolic link to it") << QStringLiteral("symbolic link") << settings;
#endif
        QTest::newRow("no settings file yet, its name") << QStringLiteral("none yet") << settings;
        QTest::newRow("the program")
            << QStringLiteral("program") << QByteArray("that is the program itself");
    }

    void exportNeverOntoItsOwnFiles()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, reason);
        ArvaleRun arvale;
        const QByteArray settings = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        if (how != QLatin1String("none yet"))
            arvale.writeSettings(settings);
        QString path =
            how == QLatin1String("program") ? arvale.executablePath() : arvale.settingsPath();
        const QString other = QDir(arvale.folder()).filePath(QStringLiteral("list.csv"));
        if (how == QLatin1String("hard link")) {
#ifdef Q_OS_WIN
            QVERIFY(CreateHardLinkW(reinterpret_cast<const wchar_t*>(other.utf16()),
                                    reinterpret_cast<const wchar_t*>(path.utf16()), nullptr));
#else
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(other).constData()) == 0);
#endif
            path = other;
        } else if (how == QLatin1String("symbolic link")) {
            QVERIFY(QFile::link(path, other));
            path = other;
        } else if (how == QLatin1String("capitals")) {
            path = QDir(arvale.folder()).filePath(QFileInfo(path).fileName().toUpper());
        }
        const QByteArray program = readFile(arvale.executablePath());

        const auto result = arvale.run({"--export", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        const QByteArray error = result.standardError;
        QVERIFY2(error.startsWith("Arvale: Unable to write to ") &&
                     error.contains(QFile::encodeName(QDir::toNativeSeparators(path))) &&
                     error.endsWith(": " + reason + ".\n"),
                 error.constData());
        if (how == QLatin1String("none yet"))
            QVERIFY(!QFile::exists(arvale.settingsPath()));
        else
            QCOMPARE(arvale.readSettings(), settings);
        QCOMPARE(readFile(arvale.executablePath()), program);
    }

    void exportFailureIsAnError()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("no folder/list.csv"));
        const auto result = arvale.run({"--export", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QVERIFY2(result.standardError.startsWith("Arvale: Unable to write to "),
                 result.standardError.constData());
        QVERIFY(!QFile::exists(path));
    }

    // The test's namespace has only loopback: the system's own table, read
    // through the platform's interface, holds no machine.
    void noNeighbours()
    {
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(before);
        const auto result = arvale.run({"--import-neighbours"});
        QVERIFY(result.finished);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray("0 added, 0 skipped (already in the list)\n"));
        QCOMPARE(arvale.readSettings(), before);
    }

    // Entries that name no single machine, whatever hardware address the
    // table gives them, are passed over; the machine beside them is taken.
    void neighboursThatAreNoMachine()
    {
        VethBroadcast veth;
        QString reason;
        if (!veth.setUp(0, &reason))
            QSKIP(qPrintable(reason));
        const QList<std::pair<QByteArray, QByteArray>> entries{
            {"10.250.0.2", "02:00:00:00:00:02"},
            {"10.250.0.255", "02:00:00:00:00:ff"}, // the network's broadcast
            {"224.0.0.1", "02:00:00:00:00:e0"},    // a multicast group
            {"255.255.255.255", "02:00:00:00:00:fe"},
            {"0.0.0.0", "02:00:00:00:00:f0"},
        };
        for (const auto& [address, mac] : entries)
            QVERIFY2(veth.addNeighbour(address, mac, &reason), qPrintable(reason));
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings());

        const auto result = arvale.run({"--import-neighbours"});
        QVERIFY(result.finished);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray("1 added, 0 skipped (already in the list)\n"));
        const QByteArray saved = arvale.readSettings();
        QCOMPARE(section(saved, "CheckList"), QByteArray("[CheckList]\r\n020000000002=0\r\n"));
        QCOMPARE(section(saved, "IpList"), QByteArray("[IpList]\r\n020000000002=10.250.0.2\r\n"));
    }

    // Not alone: ordinary arguments, skipped as before; the run is a plain one.
    void notAloneIsNoCommand_data()
    {
        QTest::addColumn<Bytes>("arguments");
        // --import and --export beside another argument are errors (tst_standardstreams).
        QTest::newRow("--import-neighbours with /EXIT") << Bytes{"--import-neighbours", "/EXIT"};
        QTest::newRow("--IMPORT") << Bytes{"--IMPORT", "FILE"};
    }

    void notAloneIsNoCommand()
    {
        QFETCH(Bytes, arguments);
        ArvaleRun arvale;
        const QString file = QDir(arvale.folder()).filePath(QStringLiteral("list.csv"));
        QVERIFY(writeFile(file, "MAC,Name\n00E0AB123456,new\n"));
        for (QByteArray& argument : arguments) {
            if (argument == "FILE")
                argument = QFile::encodeName(file);
        }
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        // Headless, as on a server: the run ends as with /EXIT.
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(readFile(file), QByteArray("MAC,Name\n00E0AB123456,new\n"));
        QVERIFY(!arvale.readSettings().contains("00E0AB123456"));
        // The whole run took place: the save at exit added the position.
        QVERIFY(arvale.readSettings().contains("Top="));
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestListFiles)
#include "tst_listfiles.moc"
