#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// A machine list as it moves between computers, in its file's bytes: the
// lists users keep, told apart by their first line that holds anything but a
// comment, UTF-8 with or without a byte order mark, lines ending in CR LF, LF
// or CR.
//
// Read:
// - CSV whose header names its columns, separated by ',', ';' or a tab (the
//   header decides), quoted as RFC 4180 has it. A column's name is matched
//   without regard to case, blanks, '-' and '_', as spreadsheets and servers
//   write them: MAC ("MAC Address", "hwaddr", a DHCP server's "ClientId"...),
//   Name ("Host name", "Computer"...), Checked, the per-machine Host, Port,
//   Password and Ip ("IP Address", "IPv4"...), Groups; others are ignored. Kea's
//   lease file and a Windows DHCP server's export are such files.
// - ethers: a MAC, blanks, a host name or an IPv4 address; '#' starts a comment.
// - dnsmasq's leases: expiry, MAC, IP, name ('*': none), client id.
// - ISC dhcpd's leases and the host declarations of its configuration.
// Written: CSV, UTF-8 without a byte order mark, lines ending in CR LF.
class MachineListFile
{
public:
    enum class Format
    {
        Csv,
        Ethers,
        DnsmasqLeases,
        Dhcpd,   // dhcpd.leases, or host declarations of dhcpd.conf
        NotAList // see notAList()
    };

    // Why a file is none of the lists this reads.
    enum class NotAList
    {
        NoMacColumn,  // the first line is a header with no column of MACs
        NoMacAddress, // the first line, firstLine(), starts no record of any format
        Utf16,
        Utf32
    };

    // One machine, its texts as the file has them (UTF-8), blanks around cut.
    struct Record
    {
        int line = 0;   // where the record starts, counted from 1
        QByteArray mac; // the list's MAC part: 12 upper-case hexadecimal digits
        QByteArray name;
        bool checked = false;
        QByteArray host;
        QByteArray port;
        QByteArray password;
        QByteArray ip;
        QByteArray groups; // as [GroupList] holds them: names between commas
        // An ethers line's address in the name's place: the name is that
        // address until a reverse lookup finds a better one.
        bool nameIsAddress = false;
    };

    enum class Fault
    {
        NoMac,             // the MAC field is empty, or a host declaration has no hardware
        BadMac,            // text: the MAC field
        BadChecked,        // text: the Checked field
        TooManyFields,     // more fields than the header names
        BadQuotes,         // a quote left open, or text after a closing one
        LineBreak,         // text: the column whose field holds one
        NameNotInCodePage, // text: the name; no conversion between the file and the list keeps it
        TooLong,           // text: the column whose value a read of the settings file would cut
        BadHost,           // text: the Host field
        BadPort,           // text: the Port field
        BadPassword,       // no text: a password is never shown
        BadIp,             // text: the Ip field
        NotALease,         // a line of a lease file that has not a lease's fields
        NotClosed          // a lease or host declaration that the file ends inside
    };
    struct Problem
    {
        int line = 0; // 0: the problem has no line (an entry of the list, a neighbour)
        Fault fault = Fault::BadMac;
        QByteArray text;
        bool operator==(const Problem&) const = default;
    };

    // The per-machine columns, in the order of MachineOptions::kTargets.
    static constexpr const char* kOptionColumns[] = {"Host", "Port", "Password", "Ip"};

    // Every record and every line that is none, in the order of the file.
    static MachineListFile read(QByteArrayView bytes);

    // With the per-machine columns Host, Port, Password and Ip after
    // MAC, Name and Checked when withOptions is set, and Groups last when
    // withGroups is.
    static QByteArray csv(const std::vector<Record>& records, bool withOptions,
                          bool withGroups = false);

    // The MAC part the window's insert would store for the text: 12
    // hexadecimal digits, or six groups of one or two between one kind of
    // separator (':' or '-'), in upper case. Nothing for anything else.
    static std::optional<QByteArray> macPartOf(QByteArrayView text);

    Format format() const { return m_format; }
    // For Format::NotAList.
    NotAList notAList() const { return m_notAList; }
    // The first line that holds anything but a comment, blanks around cut.
    const QByteArray& firstLine() const { return m_firstLine; }
    const std::vector<Record>& records() const { return m_records; }
    const std::vector<Problem>& problems() const { return m_problems; }

private:
    void readCsv(QByteArrayView bytes, char separator);

    Format m_format = Format::Ethers;
    NotAList m_notAList = NotAList::NoMacColumn;
    QByteArray m_firstLine;
    std::vector<Record> m_records;
    std::vector<Problem> m_problems;
};
