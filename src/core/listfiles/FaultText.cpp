#include "FaultText.h"

#include "core/text/ShownText.h"

#include <QCoreApplication>

#include <array>
#include <string>

namespace {

using Fault = MachineListFile::Fault;

constexpr size_t kFaults = size_t(Fault::NotClosed) + 1;
using Messages = std::array<const char*, kFaults>;

// In the order of MachineListFile::Fault; "%1" is the problem's text. The
// same sources in both contexts: lupdate reads literal contexts only.
constexpr Messages kCommandLine{
    QT_TRANSLATE_NOOP("ListCommand", "no MAC address"),
    QT_TRANSLATE_NOOP("ListCommand", "invalid MAC address \"%1\""),
    QT_TRANSLATE_NOOP("ListCommand", "invalid check mark \"%1\" (0 or 1)"),
    QT_TRANSLATE_NOOP("ListCommand", "more fields than the header names"),
    QT_TRANSLATE_NOOP("ListCommand", "a quoted field is not closed where it should be"),
    QT_TRANSLATE_NOOP("ListCommand", "line break in the %1 field"),
    QT_TRANSLATE_NOOP("ListCommand", "the name \"%1\" cannot be written in the system's code page"),
    QT_TRANSLATE_NOOP("ListCommand", "the %1 field is longer than 2047 bytes"),
    QT_TRANSLATE_NOOP("ListCommand", "invalid host \"%1\" (an address, a host name or *)"),
    QT_TRANSLATE_NOOP("ListCommand", "invalid port \"%1\" (1 to 65535)"),
    QT_TRANSLATE_NOOP("ListCommand",
                      "invalid SecureOn password (12 hexadecimal digits or a dotted quad)"),
    QT_TRANSLATE_NOOP("ListCommand", "invalid IP address \"%1\" (an address or a host name)"),
    QT_TRANSLATE_NOOP("ListCommand", "not a lease (expiry, MAC, IP address, name and client id)"),
    QT_TRANSLATE_NOOP("ListCommand", "the declaration has no closing brace"),
};
constexpr Messages kBox{
    QT_TRANSLATE_NOOP("ListFileActions", "no MAC address"),
    QT_TRANSLATE_NOOP("ListFileActions", "invalid MAC address \"%1\""),
    QT_TRANSLATE_NOOP("ListFileActions", "invalid check mark \"%1\" (0 or 1)"),
    QT_TRANSLATE_NOOP("ListFileActions", "more fields than the header names"),
    QT_TRANSLATE_NOOP("ListFileActions", "a quoted field is not closed where it should be"),
    QT_TRANSLATE_NOOP("ListFileActions", "line break in the %1 field"),
    QT_TRANSLATE_NOOP("ListFileActions",
                      "the name \"%1\" cannot be written in the system's code page"),
    QT_TRANSLATE_NOOP("ListFileActions", "the %1 field is longer than 2047 bytes"),
    QT_TRANSLATE_NOOP("ListFileActions", "invalid host \"%1\" (an address, a host name or *)"),
    QT_TRANSLATE_NOOP("ListFileActions", "invalid port \"%1\" (1 to 65535)"),
    QT_TRANSLATE_NOOP("ListFileActions",
                      "invalid SecureOn password (12 hexadecimal digits or a dotted quad)"),
    QT_TRANSLATE_NOOP("ListFileActions", "invalid IP address \"%1\" (an address or a host name)"),
    QT_TRANSLATE_NOOP("ListFileActions",
                      "not a lease (expiry, MAC, IP address, name and client id)"),
    QT_TRANSLATE_NOOP("ListFileActions", "the declaration has no closing brace"),
};

constexpr bool sameSources(const Messages& a, const Messages& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::char_traits<char>::compare(a[i], b[i], std::char_traits<char>::length(a[i]) + 1))
            return false;
    }
    return true;
}
static_assert(sameSources(kCommandLine, kBox), "the two contexts say the same in the source");

// The faults whose message has no text: the password is never shown.
bool hasText(Fault fault)
{
    return fault != Fault::NoMac && fault != Fault::TooManyFields && fault != Fault::BadQuotes &&
           fault != Fault::BadPassword && fault != Fault::NotALease && fault != Fault::NotClosed;
}

} // namespace

QString faultText(const MachineListFile::Problem& problem, bool fromList, FaultWords words)
{
    const auto fault = size_t(problem.fault);
    if (fault >= kFaults)
        return QString();
    const QString message = words == FaultWords::CommandLine
                                ? QCoreApplication::translate("ListCommand", kCommandLine[fault])
                                : QCoreApplication::translate("ListFileActions", kBox[fault]);
    if (!hasText(problem.fault))
        return message;
    return message.arg(shownText(fromList ? QString::fromLocal8Bit(problem.text)
                                          : QString::fromUtf8(problem.text)));
}
