#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// A machine list as it moves between computers, in its file's bytes.
//
// Read: CSV whose header row names its columns (MAC, Name, Checked and the
// per-machine Host, Port, Password, Ip, Groups; any order, any case; others are
// ignored), quoted as RFC 4180 has it, UTF-8 with or without a byte order
// mark, lines ending in CR LF, LF or CR; or the ethers format (a MAC, blanks,
// a host name; '#' starts a comment). The first line that holds anything but
// a comment tells them apart: a CSV header has a field "MAC".
// Written: CSV, UTF-8 without a byte order mark, lines ending in CR LF.
class MachineListFile
{
public:
    enum class Format
    {
        Csv,
        Ethers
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
    };

    enum class Fault
    {
        NoMac,             // the MAC field is empty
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
        BadIp              // text: the Ip field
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
    const std::vector<Record>& records() const { return m_records; }
    const std::vector<Problem>& problems() const { return m_problems; }

private:
    void readCsv(QByteArrayView bytes);

    Format m_format = Format::Ethers;
    std::vector<Record> m_records;
    std::vector<Problem> m_problems;
};
