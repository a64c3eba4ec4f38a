// List files as users bring them: CSV from a spreadsheet, a DHCP server or an
// earlier export, ethers files, dnsmasq's and dhcpd's leases and dhcpd's host
// declarations, with the faults hand-made files have; and files of none of
// these kinds, named for what they are.
#include "core/i18n/Translation.h"
#include "core/listfiles/FaultText.h"
#include "core/listfiles/MachineListFile.h"
#include "core/listfiles/MachineListTransfer.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"

#include <QTest>

using Bytes = QList<QByteArray>;
using Fault = MachineListFile::Fault;

namespace {

// "line MAC=name", then " ticked", " (address)" for a name that is the
// machine's address, and any per-machine values.
QByteArray describe(const MachineListFile::Record& r)
{
    // The values r.line, r.mac and r.name are printed as they stand, so an expected string in the
    // tables also pins the MAC's normal form and the line number the reader gives a record.
    QByteArray text = QByteArray::number(r.line) + ' ' + r.mac + '=' + r.name;
    if (r.checked)
        text += " ticked";
    if (r.nameIsAddress)
        text += " (address)";
    for (const QByteArray* value : {&r.host, &r.port, &r.password, &r.ip, &r.groups}) {
        if (!value->isEmpty())
            text += " [" + *value + ']';
    }
    return text;
}

Bytes describe(const std::vector<MachineListFile::Record>& records)
{
    // The result keeps the records' order, so comparing two lists checks the sequence as well as
    // the content.
    Bytes out;
    for (const auto& r : records)
        out << describe(r);
    return out;
}

const char* faultName(Fault fault)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when Fault gains one. Until it is added, the new fault shows as "?".
    switch (fault) {
    case Fault::NoMac:
        return "NoMac";
    case Fault::BadMac:
        return "BadMac";
    case Fault::BadChecked:
        return "BadChecked";
    case Fault::TooManyFields:
        return "TooManyFields";
    case Fault::BadQuotes:
        return "BadQuotes";
    case Fault::LineBreak:
        return "LineBreak";
    case Fault::NameNotInCodePage:
        return "NameNotInCodePage";
    case Fault::TooLong:
        return "TooLong";
    case Fault::BadHost:
        return "BadHost";
    case Fault::BadPort:
        return "BadPort";
    case Fault::BadPassword:
        return "BadPassword";
    case Fault::BadIp:
        return "BadIp";
    case Fault::NotALease:
        return "NotALease";
    case Fault::NotClosed:
        return "NotClosed";
    }
    return "?";
}

// "line Fault text"
Bytes describe(const std::vector<MachineListFile::Problem>& problems)
{
    Bytes out;
    for (const auto& p : problems)
        out << (QByteArray::number(p.line) + ' ' + faultName(p.fault) + ' ' + p.text).trimmed();
    return out;
}

// The format, or why the file is none, with the line it names.
QByteArray formatName(const MachineListFile& file)
{
    using Format = MachineListFile::Format;
    using NotAList = MachineListFile::NotAList;
    // Each real format returns at once. NotAList breaks out to the second switch, because only
    // then does the reason mean anything, and firstLine() is shown for just one of the reasons.
    switch (file.format()) {
    case Format::Csv:
        return "csv";
    case Format::Ethers:
        return "ethers";
    case Format::DnsmasqLeases:
        return "dnsmasq";
    case Format::Dhcpd:
        return "dhcpd";
    case Format::NotAList:
        break;
    }
    switch (file.notAList()) {
    case NotAList::NoMacColumn:
        return "no MAC column";
    case NotAList::NoMacAddress:
        return "no MAC address: " + file.firstLine();
    case NotAList::Utf16:
        return "UTF-16";
    case NotAList::Utf32:
        return "UTF-32";
    }
    return "?";
}

Bytes entries(const MachineList& list)
{
    Bytes out;
    // An entry's text() is its MAC, "=" and its name, so a ticked machine reads "00E0AB123456=new
    // ticked", the same form the records have without their line number.
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text() + (list.isEntryChecked(i) ? " ticked" : "");
    return out;
}

// What the list can hold of a UTF-8 name: the same bytes where the system's
// encoding is UTF-8; elsewhere its bytes in the code page, when the code page
// has every character.
std::optional<QByteArray> localName(const QByteArray& utf8)
{
#ifdef Q_OS_WIN
    const QString name = QString::fromUtf8(utf8);
    // toLocal8Bit() replaces characters the code page lacks instead of failing, so the loss shows
    // only on the way back. An emoji that became "?" decodes to "?" and differs from the name,
    // which gives nullopt.
    const QByteArray local = name.toLocal8Bit();
    if (QString::fromLocal8Bit(local) != name)
        return std::nullopt;
    return local;
#else
    return utf8;
#endif
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data is not a test itself: it fills the table for the slot of the same name without the
// ending, which then runs once for each row and gets its columns with QFETCH.
class TestMachineListFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void macPart_data();
    void macPart();
    void read_data();
    void read();
    void csvQuotesWhatNeedsIt();
    void writtenCsvReadsBack();
    void appendSkipsKnownMachines();
    void namesTheListCannotHold_data();
    void namesTheListCannotHold();
    void exportThenImportGivesTheSameList();
    void refusedValuesAreNamed_data();
    void refusedValuesAreNamed();
    void exportNamesKeysThatAreNoMac();
    void faultWords_data();
    void faultWords();
};

void TestMachineListFile::macPart_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("part"); // empty: none

    QTest::newRow("plain") << QByteArray("001A2B3C4D5E") << QByteArray("001A2B3C4D5E");
    QTest::newRow("lower case") << QByteArray("a0b1c2d3e4f5") << QByteArray("A0B1C2D3E4F5");
    QTest::newRow("colons") << QByteArray("00:1a:2B:3c:4d:5e") << QByteArray("001A2B3C4D5E");
    QTest::newRow("dashes") << QByteArray("00-1A-2B-3C-4D-5E") << QByteArray("001A2B3C4D5E");
    // Each group of one digit is padded on the left: 8, 0, 20, 1, a, ff become 08, 00, 20, 01, 0A,
    // FF.
    QTest::newRow("single digits") << QByteArray("8:0:20:1:a:ff") << QByteArray("080020010AFF");
    // The text is 12 characters long, as many as a MAC without separators has, so length alone
    // must not decide which form it is. The colons split it into six groups, and the first five
    // are padded.
    QTest::newRow("12 bytes with colons")
        << QByteArray("a:b:c:d:e:ff") << QByteArray("0A0B0C0D0EFF");
    // The separator between the first two groups has to be the one between all of them. A dash
    // among colons makes the whole text no MAC.
    QTest::newRow("mixed separators") << QByteArray("00:1A-2B:3C:4D:5E") << QByteArray();
    QTest::newRow("five groups") << QByteArray("00:1A:2B:3C:4D") << QByteArray();
    QTest::newRow("seven groups") << QByteArray("00:1A:2B:3C:4D:5E:6F") << QByteArray();
    QTest::newRow("empty group") << QByteArray("00::2B:3C:4D:5E") << QByteArray();
    QTest::newRow("three-digit group") << QByteArray("001:A:2B:3C:4D:5E") << QByteArray();
    // Without separators there is nothing to show which digit is missing, so only exactly twelve
    // digits will do. This row and the next stand on either side of that limit.
    QTest::newRow("eleven digits") << QByteArray("001A2B3C4D5") << QByteArray();
    QTest::newRow("thirteen digits") << QByteArray("001A2B3C4D5E6") << QByteArray();
    QTest::newRow("not hex") << QByteArray("001A2B3C4D5G") << QByteArray();
    // Three groups of four digits hold the right twelve digits, but a dot is not a separator here;
    // only colons and dashes are.
    QTest::newRow("dots") << QByteArray("001A.2B3C.4D5E") << QByteArray();
    QTest::newRow("blank inside") << QByteArray("00 1A 2B 3C 4D 5E") << QByteArray();
}

void TestMachineListFile::macPart()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, part);
    const std::optional<QByteArray> got = MachineListFile::macPartOf(text);
    // The optional is flattened for the comparison: no MAC becomes an empty array, which is what
    // the table's empty "part" column stands for.
    QCOMPARE(got.value_or(QByteArray()), part);
}

void TestMachineListFile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<Bytes>("records");
    QTest::addColumn<Bytes>("problems");

    QTest::newRow("csv as exported")
        << QByteArray("MAC,Name,Checked\r\n001A2B3C4D5E,Server,1\r\n00E0AB123456,Lab 2,0\r\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=Server ticked", "3 00E0AB123456=Lab 2"}
        << Bytes{};
    // The byte order mark must go before the header is matched, or the first column's name would
    // begin with three more bytes and not be "mac". In the literal the escape \xBF ends at the
    // "m", as that is no hex digit; a name beginning with a to f would be drawn into the escape.
    QTest::newRow("csv with BOM, LF, separators, any case")
        << QByteArray("\xEF\xBB\xBFmac,name,checked\n00:1a:2b:3c:4d:5e,Server,TRUE\n"
                      "00-e0-ab-12-34-56,\xE4\xBC\xBA\xE6\x9C\x8D\xE5\x99\xA8,false\n")
        << QByteArray("csv")
        << Bytes{"2 001A2B3C4D5E=Server ticked",
                 "3 00E0AB123456=\xE4\xBC\xBA\xE6\x9C\x8D\xE5\x99\xA8"}
        << Bytes{};
    // A lone CR ends a line, and two in a row enclose a blank line that is skipped but counted:
    // the header is 1, "a" is 2, the blank is 3 and "b" is 4. The last line needs no ending.
    QTest::newRow("csv with CR alone")
        << QByteArray("MAC,Name\r001A2B3C4D5E,a\r\r00E0AB123456,b") << QByteArray("csv")
        << Bytes{"2 001A2B3C4D5E=a", "4 00E0AB123456=b"} << Bytes{};
    // The second row has two of the header's three fields. The missing ones count as empty, and as
    // MAC is the last column here, the row is reported as NoMac and not as a malformed line.
    QTest::newRow("csv columns in any order, unknown ones ignored, short rows")
        << QByteArray("Note,Name,MAC\nx,Server,001A2B3C4D5E\n,Lab\n") << QByteArray("csv")
        << Bytes{"2 001A2B3C4D5E=Server"} << Bytes{"3 NoMac"};
    // Comments before the header are lines, as the header is found: a quote in
    // one opens nothing, and a quoted "#" is a column's name, no comment.
    QTest::newRow("csv comments before the header hold a quote")
        << QByteArray("# made by x, \"beta\r\n\r\n  # 2\r\nMAC,Name\r\n001A2B3C4D5E,Server\r\n")
        << QByteArray("csv") << Bytes{"5 001A2B3C4D5E=Server"} << Bytes{};
    QTest::newRow("csv header beginning with a quoted #")
        << QByteArray("\"#\",MAC,Name\r\n1,001A2B3C4D5E,Server\r\n2,00E0AB123456,Lab\r\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=Server", "3 00E0AB123456=Lab"} << Bytes{};
    // Three rules in three rows: a doubled quote inside quotes is one quote, blanks around a field
    // and at the edges of a quoted name are dropped, and a quote in the middle of an unquoted
    // field is an ordinary character.
    QTest::newRow("csv quoting") << QByteArray("MAC,Name,Checked\r\n"
                                               "\"001A2B3C4D5E\",\"Lab, room \"\"2\"\"\",\"1\"\r\n"
                                               "00E0AB123456 ,  \"  padded  \" , 0\r\n"
                                               "A0B1C2D3E4F5,say \"hi\",0\r\n")
                                 << QByteArray("csv")
                                 << Bytes{"2 001A2B3C4D5E=Lab, room \"2\" ticked",
                                          "3 00E0AB123456=padded", "4 A0B1C2D3E4F5=say \"hi\""}
                                 << Bytes{};
    // A quoted field may span lines, and the record is numbered by the line it starts on. The name
    // with a break begins on 8 and takes up 9, so the good row is 10. The quote opened on 11 never
    // closes and swallows the rest, so the row on 12 is neither a record nor a problem of its own.
    QTest::newRow("csv bad lines keep their numbers")
        << QByteArray("MAC,Name,Checked\r\n"
                      "\r\n"
                      "ZZ:1A:2B:3C:4D:5E,bad,0\r\n"
                      ",no mac,0\r\n"
                      "001A2B3C4D5E,Server,yes\r\n"
                      "001A2B3C4D5E,a,b,c\r\n"
                      "001A2B3C4D5E,\"closed\"early,0\r\n"
                      "00E0AB123456,\"two\r\nlines\",0\r\n"
                      "A0B1C2D3E4F5,good,1\r\n"
                      "0A0B0C0D0E0F,\"never closed,0\r\n"
                      "0A0B0C0D0E10,lost,0\r\n")
        << QByteArray("csv") << Bytes{"10 A0B1C2D3E4F5=good ticked"}
        << Bytes{"3 BadMac ZZ:1A:2B:3C:4D:5E",
                 "4 NoMac",
                 "5 BadChecked yes",
                 "6 TooManyFields",
                 "7 BadQuotes",
                 "8 LineBreak Name",
                 "11 BadQuotes"};
    // An empty field means that the machine has no such value, and is no fault. The password keeps
    // its colons: unlike the MAC, it is not brought to a normal form by the reader.
    QTest::newRow("csv per-machine columns")
        << QByteArray("MAC,Name,Checked,Host,Port,Password,Ip\r\n"
                      "001A2B3C4D5E,Server,0,10.250.0.255,9,00:11:22:33:44:55,10.250.0.2\r\n"
                      "00E0AB123456,Lab,1,,,,\r\n")
        << QByteArray("csv")
        << Bytes{"2 001A2B3C4D5E=Server [10.250.0.255] [9] [00:11:22:33:44:55] [10.250.0.2]",
                 "3 00E0AB123456=Lab ticked"}
        << Bytes{};
    // The header alone settles the format, so a list without machines is still CSV and not a file
    // of no format.
    QTest::newRow("csv header only")
        << QByteArray("MAC,Name,Checked\r\n") << QByteArray("csv") << Bytes{} << Bytes{};
    // Comments and blank lines count as lines, which puts alpha on 3. Blanks before the MAC, tabs
    // after it, words after the name and a comment at the end are all passed over. A name that is
    // an address is kept as the name and also becomes the machine's IP, and a MAC without a name
    // gives an empty one.
    QTest::newRow("ethers") << QByteArray("# made by hand\n"
                                          "\n"
                                          "08:00:20:01:02:03  alpha\n"
                                          "8:0:20:1:2:4\tbeta   # spare\r\n"
                                          "   0a-0b-0c-0d-0e-0f gamma.example.org extra\n"
                                          "zz:00:20:01:02:03 bad\n"
                                          "00E0AB123456 10.250.0.9\n"
                                          "A0B1C2D3E4F5\n")
                            << QByteArray("ethers")
                            << Bytes{"3 080020010203=alpha", "4 080020010204=beta",
                                     "5 0A0B0C0D0E0F=gamma.example.org",
                                     "7 00E0AB123456=10.250.0.9 (address) [10.250.0.9]",
                                     "8 A0B1C2D3E4F5="}
                            << Bytes{"6 BadMac zz:00:20:01:02:03"};
    // The comma and the word MAC stand in a comment, so they must not make the file CSV. The mark
    // has to be skipped first, or the line would not begin with "#".
    QTest::newRow("ethers with BOM and a comma in a comment")
        << QByteArray("\xEF\xBB\xBF# MAC, name\r\n08:00:20:01:02:03 alpha\r\n")
        << QByteArray("ethers") << Bytes{"2 080020010203=alpha"} << Bytes{};
    // Nothing in an empty file contradicts the simplest format, so it reads as an ethers file
    // without machines and not as an error.
    QTest::newRow("empty file") << QByteArray() << QByteArray("ethers") << Bytes{} << Bytes{};
    // Only four decimal numbers are an address; anything else is a name.
    QTest::newRow("ethers addresses and names like them")
        << QByteArray("08:00:20:01:02:03 10.250.0.2\n"
                      "08:00:20:01:02:04 010.250.0.2\n"
                      "08:00:20:01:02:05 10.250.0.256\n"
                      "08:00:20:01:02:06 10.250.0\n")
        << QByteArray("ethers")
        << Bytes{"1 080020010203=10.250.0.2 (address) [10.250.0.2]", "2 080020010204=010.250.0.2",
                 "3 080020010205=10.250.0.256", "4 080020010206=10.250.0"}
        << Bytes{};
    // A MAC first is ethers, whatever a separator would make of the rest.
    QTest::newRow("ethers whose name is a column's")
        << QByteArray("08:00:20:01:02:03\tmac\n") << QByteArray("ethers")
        << Bytes{"1 080020010203=mac"} << Bytes{};
    // Once the header has settled on the semicolon, a comma is ordinary text: "c,d" is a single
    // name without quotes, while "a; b" now needs them.
    QTest::newRow("csv with semicolons")
        << QByteArray("MAC;Name;Checked\r\n001A2B3C4D5E;\"a; b\";1\r\n00E0AB123456;c,d;0\r\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=a; b ticked", "3 00E0AB123456=c,d"}
        << Bytes{};
    // A tab between fields is no blank around one: empty fields stay fields.
    QTest::newRow("csv with tabs")
        << QByteArray("Name\tMAC\tIp\n\t001A2B3C4D5E\t\n \"a\tb\" \t 00E0AB123456 \t10.250.0.2\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=", "3 00E0AB123456=a\tb [10.250.0.2]"}
        << Bytes{};
    // The separator that finds a MAC column, the one of most fields first.
    QTest::newRow("csv whose first line has two separators")
        << QByteArray("Name;Room,Floor;MAC\nlab;1,2;001A2B3C4D5E\n") << QByteArray("csv")
        << Bytes{"2 001A2B3C4D5E=lab"} << Bytes{};
    // Names are compared after case, blanks, "-" and "_" are dropped. "Host_Name" is the machine's
    // name while "Host" is the host to wake through, so the two must not be matched by a common
    // beginning.
    QTest::newRow("csv header names without regard to case, blanks, - and _")
        << QByteArray("mac-ADDRESS,Host_Name, I P Address ,Host\n"
                      "00:1A:2B:3C:4D:5E,lab,10.250.0.2,127.0.0.1\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=lab [127.0.0.1] [10.250.0.2]"} << Bytes{};
    // Two columns here could be the MAC, and the first one wins. The word "nonsense" in the later
    // column is ignored and not reported as a bad MAC.
    QTest::newRow("csv header names of other tools")
        << QByteArray("Computer,Physical Address,IPv4,Hardware Address\n"
                      "lab,00-1A-2B-3C-4D-5E,10.250.0.2,nonsense\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=lab [10.250.0.2]"} << Bytes{};
    // A client id is the MAC only where no column names a hardware address;
    // "address" is the IP only beside Kea's "hwaddr".
    QTest::newRow("csv client id beside a hardware address")
        << QByteArray("address,client_id,hwaddr,hostname\n"
                      "10.250.0.2,01:00:1a:2b:3c:4d:5e,00:1a:2b:3c:4d:5e,lab\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=lab [10.250.0.2]"} << Bytes{};
    // With no "hwaddr" column, "Address" is an unknown column: "Main St 4" becomes no IP and
    // raises no problem.
    QTest::newRow("csv client id alone")
        << QByteArray("\"Address\",\"ClientId\",\"HostName\"\n"
                      "\"Main St 4\",\"00-1a-2b-3c-4d-5e\",\"lab\"\n")
        << QByteArray("csv") << Bytes{"2 001A2B3C4D5E=lab"} << Bytes{};
    QTest::newRow("dnsmasq leases")
        << QByteArray("duid 00:01:00:01:2c:1f:aa:bb:02:00:00:00:00:01\n"
                      "1798797600 00:1a:2b:3c:4d:5e 10.250.0.2 lab 01:00:1a:2b:3c:4d:5e\n"
                      "1798797600 00e0ab123456 10.250.0.3 *\n"
                      "1798797600 305419896 fd00::5 v6 00:01:00:01:2c:1f:aa:bb\n"
                      "1798797600 00:1a:2b:3c:4d:5f 10.250.0.4\n"
                      "never a0:b1:c2:d3:e4:f5 10.250.0.5 x *\n"
                      "1798797600 06-00:1a:2b:3c:4d:5e 10.250.0.6 x *\n")
        << QByteArray("dnsmasq")
        << Bytes{"2 001A2B3C4D5E=lab [10.250.0.2]", "3 00E0AB123456= [10.250.0.3]"}
        << Bytes{"5 NotALease", "6 NotALease", "7 BadMac 06-00:1a:2b:3c:4d:5e"};
    QTest::newRow("dhcpd leases")
        << QByteArray("# written by dhcpd\n"
                      "authoring-byte-order little-endian;\n"
                      "server-duid \"\\000#{;\\\"\";\n"
                      "lease 10.250.0.2 {\n"
                      "  hardware ethernet 00:1a:2b:3c:4d:5e;\n"
                      "  client-hostname \"lab \\\"2\\\" \\\\ \\101\"; # a comment }\n"
                      "  on expiry { set x = \"}\"; }\n"
                      "}\n"
                      "lease 10.250.0.3 { binding state free; }\n"
                      "lease 10.250.0.4 { hardware token-ring 00:e0:ab:12:34:56; }\n"
                      "lease 10.250.0.5 {\n"
                      "  hardware ethernet\n"
                      "    00:e0:ab:12:34:57;\n"
                      "  hardware ethernet 00:e0:ab:12:34:58;\n"
                      "  client-hostname \"two\\nlines\";\n"
                      "}\n"
                      "lease 10.250.0.6 { hardware ethernet 00:e0:ab:12:34:59; }"
                      " lease 10.250.0.7 { hardware ethernet; }\n"
                      "}\n")
        << QByteArray("dhcpd")
        << Bytes{"4 001A2B3C4D5E=lab \"2\" \\ A [10.250.0.2]", "17 00E0AB123459= [10.250.0.6]"}
        << Bytes{"10 BadMac token-ring 00:e0:ab:12:34:56", "11 LineBreak Name", "17 NoMac"};
    // Hosts are found at any depth, here inside a subnet and a group, and the first of several
    // fixed addresses is kept. A bad MAC is reported at the line of its hardware statement, 9,
    // while a missing MAC or closing brace is reported where the declaration begins, 11 and 12.
    QTest::newRow("dhcpd host declarations")
        << QByteArray(
               "option domain-name \"lab\";\n"
               "subnet 10.250.0.0 netmask 255.255.255.0 {\n"
               "  pool { range 10.250.0.100 10.250.0.200; }\n"
               "  group {\n"
               "    host lab { hardware ethernet 00:1a:2b:3c:4d:5e; fixed-address lab.example,"
               " 10.250.0.3; }\n"
               "  }\n"
               "}\n"
               "host \"print er\" {\n"
               "  hardware ethernet zz:00:00:00:00:00;\n"
               "}\n"
               "host spare { fixed-address 10.250.0.9; }\n"
               "host open {\n"
               "  hardware ethernet 00:e0:ab:12:34:56;\n")
        << QByteArray("dhcpd") << Bytes{"5 001A2B3C4D5E=lab [lab.example]"}
        << Bytes{"9 BadMac zz:00:00:00:00:00", "11 NoMac", "12 NotClosed"};
    // The open string takes in the closing brace as well, so the host never ends. Its MAC was
    // already read by then, yet no record is made of a declaration that is not complete.
    QTest::newRow("dhcpd a string the file ends in")
        << QByteArray("host a {\n  hardware ethernet 00:1a:2b:3c:4d:5e;\n  option x \"open;\n}\n")
        << QByteArray("dhcpd") << Bytes{} << Bytes{"1 NotClosed"};
    QTest::newRow("empty file") << QByteArray() << QByteArray("ethers") << Bytes{} << Bytes{};
    // As with an empty file, there is no line to judge the format by, so the result is an ethers
    // file with no machines and no problems.
    QTest::newRow("comments only")
        << QByteArray("# nothing yet\r\n\r\n") << QByteArray("ethers") << Bytes{} << Bytes{};
    // The first line that is no comment splits into known column names, so it is taken for a
    // header. The MAC at the start of the next line does not turn the file into ethers.
    QTest::newRow("a header without a MAC column")
        << QByteArray("# list\nAddress;Name\n001A2B3C4D5E;x\n") << QByteArray("no MAC column")
        << Bytes{} << Bytes{};
    // The first line that is no comment decides, and it is quoted without its outer blanks. The
    // good ethers line after it is not enough to save the file.
    QTest::newRow("a line of no format")
        << QByteArray("\xEF\xBB\xBF  # list\n  hello world  \n00:1A:2B:3C:4D:5E x\n")
        << QByteArray("no MAC address: hello world") << Bytes{} << Bytes{};
    // These rows pass a length because the text holds zero bytes: QByteArray made from the literal
    // alone would stop at the first of them.
    QTest::newRow("UTF-16 little-endian")
        << QByteArray("\xFF\xFEM\0A\0C\0", 8) << QByteArray("UTF-16") << Bytes{} << Bytes{};
    QTest::newRow("UTF-16 big-endian")
        << QByteArray("\xFE\xFF\0M\0A\0C", 8) << QByteArray("UTF-16") << Bytes{} << Bytes{};
    // With no mark, the zero after each ASCII letter is all that tells this from a file of bytes.
    QTest::newRow("UTF-16 without a byte order mark")
        << QByteArray("M\0A\0C\0", 6) << QByteArray("UTF-16") << Bytes{} << Bytes{};
    QTest::newRow("UTF-16 after UTF-8's byte order mark")
        << QByteArray("\xEF\xBB\xBF\xFF\xFEM\0", 7) << QByteArray("UTF-16") << Bytes{} << Bytes{};
    // The first two bytes, FF FE, are also the mark of little-endian UTF-16. The longer mark has
    // to be tried first, or this file would be called UTF-16.
    QTest::newRow("UTF-32 little-endian")
        << QByteArray("\xFF\xFE\0\0M\0\0\0", 8) << QByteArray("UTF-32") << Bytes{} << Bytes{};
    QTest::newRow("UTF-32 big-endian without a byte order mark")
        << QByteArray("\0\0\0M\0\0\0A", 8) << QByteArray("UTF-32") << Bytes{} << Bytes{};
}

void TestMachineListFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, format);
    QFETCH(Bytes, records);
    QFETCH(Bytes, problems);

    const MachineListFile list = MachineListFile::read(file);
    // The format is compared first because a failed QCOMPARE leaves the function: a file taken for
    // the wrong kind is reported as that, and not as a puzzling list of records.
    QCOMPARE(formatName(list), format);
    QCOMPARE(describe(list.records()), records);
    QCOMPARE(describe(list.problems()), problems);
}

void TestMachineListFile::csvQuotesWhatNeedsIt()
{
    // The fields are line, MAC, name, ticked, host, port, password, IP and groups. The line is 0
    // throughout, as it is never written to the CSV.
    const std::vector<MachineListFile::Record> records{
        {0, "001A2B3C4D5E", "plain", true, {}, {}, {}, {}, {}},
        {0, "00E0AB123456", "a,b \"c\"", false, {}, {}, {}, {}, {}},
        {0, "A0B1C2D3E4F5", " edge ", false, "host,1", {}, "pw", {}, "lab, first floor"},
    };
    // A field is quoted for a comma, for a quote, which is then doubled, or for a blank at its
    // edge. The second argument asks for the per-machine columns; without it the third record's
    // host and password are left out.
    QCOMPARE(MachineListFile::csv(records, false),
             QByteArray("MAC,Name,Checked\r\n001A2B3C4D5E,plain,1\r\n"
                        "00E0AB123456,\"a,b \"\"c\"\"\",0\r\nA0B1C2D3E4F5,\" edge \",0\r\n"));
    // The header is piece 0 after the split, so at(3) is the third record. Splitting at LF leaves
    // the CR of the line ending on each piece, which is why it is in the expected text; the comma
    // before it belongs to the empty IP.
    QCOMPARE(MachineListFile::csv(records, true).split('\n').at(3),
             QByteArray("A0B1C2D3E4F5,\" edge \",0,\"host,1\",,pw,\r"));
    // Groups last, quoted for their commas, and only when asked for.
    QCOMPARE(MachineListFile::csv(records, false, true).split('\n').mid(0, 2),
             (QList<QByteArray>{"MAC,Name,Checked,Groups\r", "001A2B3C4D5E,plain,1,\r"}));
    QCOMPARE(MachineListFile::csv(records, true, true).split('\n').at(3),
             QByteArray("A0B1C2D3E4F5,\" edge \",0,\"host,1\",,pw,,\"lab, first floor\"\r"));
}

void TestMachineListFile::writtenCsvReadsBack()
{
    // describe() prints the line, so these records carry the numbers the reader will give them, 2
    // to 4 after the header. Their names hold what could go wrong on the way: characters outside
    // ASCII, quotes, a comma, a semicolon, a "#", and nothing at all.
    std::vector<MachineListFile::Record> records{
        {2, "001A2B3C4D5E", "Server", true, "127.0.0.1", "9", "001122334455", "10.250.0.2",
         "lab,first floor"},
        {3, "00E0AB123456", "\xE4\xBC\xBA \"x\", y; #z", false, {}, {}, {}, {}, {}},
        {4, "A0B1C2D3E4F5", "", true, {}, "7", {}, {}, "\xE4\xBC\xBA"},
    };
    const MachineListFile read = MachineListFile::read(MachineListFile::csv(records, true, true));
    // Problems are compared first, so a line the reader refused shows with its fault before it
    // shows as a missing record.
    QCOMPARE(describe(read.problems()), Bytes{});
    QCOMPARE(describe(read.records()), describe(records));
}

void TestMachineListFile::appendSkipsKnownMachines()
{
    MachineList list;
    MachineOptions options;
    // The MAC is in lower case on purpose: it must match the file's 001A2B3C4D5E without regard to
    // case, and the existing entry keeps its own spelling, name and tick.
    list.appendEntry(MachineEntry{"001a2b3c4d5e", "typed in lower case", true});
    const MachineListFile file = MachineListFile::read("MAC,Name,Checked\n"
                                                       "00:1A:2B:3C:4D:5E,known,0\n"
                                                       "00E0AB123456,new,1\n"
                                                       "bad,x,0\n"
                                                       "00-e0-ab-12-34-56,again,0\n"
                                                       "A0B1C2D3E4F5,other,0\n");
    const MachineListTransfer::ImportResult result =
        MachineListTransfer::append(list, options, file.records());
    QCOMPARE(result.added, 2);
    // Skipped are the machine already in the list and the second mention of 00E0AB123456, which
    // the file's own earlier row has added. The row "bad" is in neither count: the reader made it
    // a problem, so it is not among the records handed over.
    QCOMPARE(result.skipped, 2);
    QCOMPARE(describe(result.problems), Bytes{});
    QCOMPARE(entries(list), (Bytes{"001a2b3c4d5e=typed in lower case ticked",
                                   "00E0AB123456=new ticked", "A0B1C2D3E4F5=other"}));
}

void TestMachineListFile::namesTheListCannotHold_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << QByteArray("Server");
    QTest::newRow("Latin-1") << QByteArray("Caf\xC3\xA9");
    QTest::newRow("Chinese") << QByteArray("\xE4\xBC\xBA\xE6\x9C\x8D\xE5\x99\xA8");
    // This character lies outside the basic plane, so it is four bytes in UTF-8 and a surrogate
    // pair in a QString. Both halves have to survive the conversion.
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80");
}

// A name is taken whole or reported, never written with stand-ins.
void TestMachineListFile::namesTheListCannotHold()
{
    QFETCH(QByteArray, name);
    MachineList list;
    MachineOptions options;
    MachineListFile::Record record;
    // The record is made by hand, with a line of its own, to show that the import reports the
    // record's number and not its position in the vector.
    record.line = 7;
    record.mac = "001A2B3C4D5E";
    record.name = name;
    const MachineListTransfer::ImportResult result =
        MachineListTransfer::append(list, options, {record});
    // Which branch is right depends on the system the test runs on: away from Windows localName()
    // always has a value, and on Windows the code page decides for each name.
    if (const std::optional<QByteArray> local = localName(name)) {
        QCOMPARE(entries(list), Bytes{"001A2B3C4D5E=" + *local});
        QCOMPARE(describe(result.problems), Bytes{});
        // And out again as it came in.
        QCOMPARE(MachineListTransfer::exportCsv(list, options).csv,
                 "MAC,Name,Checked\r\n001A2B3C4D5E," + name + ",0\r\n");
    } else {
        // A refused name leaves out the whole machine: nothing is counted, no entry with an empty
        // name is made, and the problem quotes the name in its original UTF-8.
        QCOMPARE(result.added, 0);
        QCOMPARE(entries(list), Bytes{});
        QCOMPARE(describe(result.problems), Bytes{"7 NameNotInCodePage " + name});
    }
}

void TestMachineListFile::exportThenImportGivesTheSameList()
{
    MachineList list;
    MachineOptions options;
    list.appendEntry(MachineEntry{"001A2B3C4D5E", "Server", true});
    list.appendEntry(MachineEntry{"00E0AB123456", "Lab, \"room\" 2", false});
    list.appendEntry(MachineEntry{"A0B1C2D3E4F5", "", true});
    // An entry's text is the MAC and the name joined by "=", so a name with "=" in it shows that
    // only the first one divides them.
    list.appendEntry(MachineEntry{"0A0B0C0D0E0F", "a=b", false});
    // The values are spread over different machines, so each per-machine column has empty fields
    // beside a filled one, and a value that slipped to another row or column would be noticed.
    options.setValue(MachineOption::WakeHost, "001A2B3C4D5E", "127.0.0.1");
    options.setValue(MachineOption::Port, "001A2B3C4D5E", "9");
    options.setValue(MachineOption::Password, "00E0AB123456", "a1b2c3d4e5f6");
    options.setValue(MachineOption::StatusAddress, "A0B1C2D3E4F5", "10.250.0.2");
    const MachineListTransfer::ExportResult out = MachineListTransfer::exportCsv(list, options);
    QCOMPARE(out.exported, 4);
    QCOMPARE(describe(out.problems), Bytes{});

    MachineList copy;
    MachineOptions copyOptions;
    // The reader's problems are not looked at here; the count of four added machines below is what
    // shows that no line was lost.
    const MachineListTransfer::ImportResult in =
        MachineListTransfer::append(copy, copyOptions, MachineListFile::read(out.csv).records());
    QCOMPARE(in.added, 4);
    QCOMPARE(entries(copy), entries(list));
    for (int i = 0; i < list.entryCount(); ++i) {
        // Every option is compared for every machine, not just the four that were set, so a value
        // that turned up where none belongs fails as well.
        for (const MachineOption option : MachineOptions::kAll) {
            const QByteArray mac = list.entry(i).mac;
            QCOMPARE(copyOptions.value(option, mac), options.value(option, mac));
        }
    }
}

void TestMachineListFile::refusedValuesAreNamed_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("problem"); // "Fault text"; empty: taken

    // The limit is counted in bytes and lies between this row and the next: 2047 are taken and
    // 2048 refused.
    QTest::newRow("name of 2047 bytes")
        << QByteArray(2047, 'n') << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("name of 2048 bytes")
        << QByteArray(2048, 'n') << QByteArray() << QByteArray() << QByteArray("TooLong Name");
    // The port is 2047 zeros and a 9, so as a number it is an ordinary port. Only its length can
    // refuse it, as the check in the test objects to nothing but "nine".
    QTest::newRow("port of 2048 bytes") << QByteArray("x") << QByteArray(2047, '0') + '9'
                                        << QByteArray() << QByteArray("TooLong Port");
    QTest::newRow("port the check refuses")
        << QByteArray("x") << QByteArray("nine") << QByteArray() << QByteArray("BadPort nine");
    // The expected problem ends after the fault's name: the refused password is not carried along
    // in its text, where a report could print it.
    QTest::newRow("password the check refuses, never shown")
        << QByteArray("x") << QByteArray("9") << QByteArray("zz:zz") << QByteArray("BadPassword");
}

// By the caller's rules, the same way in and out: the import reports the
// record's line, the export the entry's place.
void TestMachineListFile::refusedValuesAreNamed()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, problem);
    // The check gets all four values of a machine at once and answers with the option at fault, or
    // nullopt when all may pass. Index 1 is the port and 2 the password. Its rules are made up, so
    // the test shows that the import and the export ask the caller and do not apply rules of their
    // own.
    const MachineListTransfer::ValueCheck check =
        [](const std::array<QByteArray, 4>& values) -> std::optional<MachineOption> {
        if (values[1] == "nine")
            return MachineOption::Port;
        if (values[2] == "zz:zz")
            return MachineOption::Password;
        return std::nullopt;
    };
    MachineListFile::Record record;
    record.line = 5;
    record.mac = "001A2B3C4D5E";
    record.name = name;
    record.port = port;
    record.password = password;
    MachineList list;
    MachineOptions options;
    const MachineListTransfer::ImportResult in =
        MachineListTransfer::append(list, options, {record}, check);
    // One refused value keeps the whole machine out, so a row with a problem expects none added.
    // The number 5 is the record's line.
    QCOMPARE(describe(in.problems), problem.isEmpty() ? Bytes{} : Bytes{"5 " + problem});
    QCOMPARE(in.added, problem.isEmpty() ? 1 : 0);

    MachineList source;
    MachineOptions sourceOptions;
    // The values are put straight into the list and the options, past the import, so that the
    // export meets ones the import would have refused. The entry is the first, hence the 1 in the
    // expected problem.
    source.appendEntry(MachineEntry{record.mac, name, false});
    sourceOptions.setValue(MachineOption::Port, record.mac, port);
    sourceOptions.setValue(MachineOption::Password, record.mac, password);
    const MachineListTransfer::ExportResult out =
        MachineListTransfer::exportCsv(source, sourceOptions, check);
    QCOMPARE(describe(out.problems), problem.isEmpty() ? Bytes{} : Bytes{"1 " + problem});
    QCOMPARE(out.exported, problem.isEmpty() ? 1 : 0);
}

// What the import would not take back: named, and not in the file.
void TestMachineListFile::exportNamesKeysThatAreNoMac()
{
    MachineList list;
    MachineOptions options;
    for (const QByteArray& mac : Bytes{"001A2B3C4D5E-old", "00e0ab123456", "Lab printer",
                                       "00:E0:AB:12:34:57", "A0B1C2D3E4F5"})
        list.appendEntry(MachineEntry{mac, "x", false});
    const MachineListTransfer::ExportResult out = MachineListTransfer::exportCsv(list, options);
    // Places are counted from 1 over all entries, the good ones included, so "Lab printer" is 3.
    // Colons are refused in a key although macPartOf() reads them: the machine would come back as
    // 00E0AB123457, which is not the key in the list.
    QCOMPARE(describe(out.problems), (Bytes{"1 BadMac 001A2B3C4D5E-old", "3 BadMac Lab printer",
                                            "4 BadMac 00:E0:AB:12:34:57"}));
    QCOMPARE(out.exported, 2);
    // A key of twelve digits in lower case is good, and it is written as it stands and not raised
    // to upper case.
    QCOMPARE(out.csv, QByteArray("MAC,Name,Checked\r\n00e0ab123456,x,0\r\nA0B1C2D3E4F5,x,0\r\n"));
}

// The command line's report keeps its English bytes under Chinese; the box
// speaks the user's language. A text shows escaped and cut either way.
void TestMachineListFile::faultWords_data()
{
    QTest::addColumn<UiLanguage>("language");
    QTest::addColumn<FaultWords>("words");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said");

    // The fault travels through the table as an int and is cast back in faultWords().
    const auto badMac = int(Fault::BadMac);
    const auto chinese = UiLanguage::TraditionalChinese;
    const auto english = UiLanguage::English;
    QTest::newRow("command line, Chinese")
        << chinese << FaultWords::CommandLine << badMac << QByteArray("nope")
        << QStringLiteral("invalid MAC address \"nope\"");
    QTest::newRow("box, Chinese") << chinese << FaultWords::Box << badMac << QByteArray("nope")
                                  << QStringLiteral("MAC位址錯誤「nope」");
    QTest::newRow("command line, English")
        << english << FaultWords::CommandLine << badMac << QByteArray("nope")
        << QStringLiteral("invalid MAC address \"nope\"");
    QTest::newRow("box, English") << english << FaultWords::Box << badMac << QByteArray("nope")
                                  << QStringLiteral("invalid MAC address \"nope\"");
    // A text is given here on purpose, to show that the message for a password ignores it even
    // when a caller fills it in.
    QTest::newRow("password never shown")
        << chinese << FaultWords::Box << int(Fault::BadPassword) << QByteArray("A1B2C3D4E5F6")
        << QStringLiteral("SecureOn 密碼格式錯誤（應為 12 個十六進位數字，或以點分隔的四個數字）");
    // This message has no place for a text, so "lab" is dropped and not added at the end.
    QTest::newRow("a fault of no text, a text given")
        << chinese << FaultWords::Box << int(Fault::NotClosed) << QByteArray("lab")
        << QStringLiteral("宣告缺少結尾的「}」");
    // The cut is made at 40 characters, counted before escaping: ESC, "[", "2", "J" and U+0085 are
    // five, which leaves 35 of the 40 letters. U+0085 is two bytes in UTF-8 but counts as one
    // character and is escaped as one.
    QTest::newRow("controls escaped, long text cut")
        << chinese << FaultWords::CommandLine << int(Fault::BadHost)
        << QByteArray("\x1B[2J\xC2\x85") + QByteArray(40, 'h')
        << QStringLiteral("invalid host \"\\x1b[2J\\x85") + QString(35, QLatin1Char('h')) +
               QStringLiteral("...\" (an address, a host name or *)");
}

void TestMachineListFile::faultWords()
{
    QFETCH(UiLanguage, language);
    QFETCH(FaultWords, words);
    QFETCH(int, fault);
    QFETCH(QByteArray, text);
    QFETCH(QString, said);
    // The translation is state of the whole process and outlives a row, so each row installs its
    // own language before it asks for the words.
    QVERIFY(installTranslation(language));
    const MachineListFile::Problem problem{3, Fault(fault), text};
    QCOMPARE(faultText(problem, false, words), said);
}

// The guiless main makes a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestMachineListFile)
#include "tst_machinelistfile.moc"
