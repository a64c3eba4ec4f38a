#include "WakeTarget.h"

#include "core/i18n/LocalMessage.h"
#include "core/machines/MachineEntry.h"
#include "core/machines/MachineOptions.h"
#include "core/net/SendError.h"
#include "core/text/HexDigit.h"
#include "core/text/ShownText.h"

namespace {

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// At most `maxDigits` decimal digits, their value at most `max`.
std::optional<int> parseDecimal(QByteArrayView text, int maxDigits, int max)
{
    // The length limit also keeps value from overflowing: five digits reach 99999 at most. Leading
    // zeros count towards it, so as a port "00080" gives 80 but "000080" is refused.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!isDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> parseHexPassword(QByteArrayView text)
{
    QByteArrayView digits = text;
    QByteArray joined;
    // Six pairs and five separators make 17 characters, with the separators at indexes 2, 5, 8, 11
    // and 14. The first one sets the character the others must match.
    if (text.size() == 17) {
        const char separator = text[2];
        if (separator != ':' && separator != '-')
            return std::nullopt;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i % 3 == 2) {
                if (text[i] != separator)
                    return std::nullopt;
            } else {
                joined.append(text[i]);
            }
        }
        // digits only views joined, which is declared outside this block so that it lives as long
        // as the view.
        digits = joined;
    }
    if (digits.size() != 12)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < 12; i += 2) {
        const int high = hexDigitValue(digits[i]);
        const int low = hexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

std::optional<QByteArray> parseQuadPassword(QByteArrayView text)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (int part = 0; part < 4; ++part) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '.')
            ++end;
        // The first three parts must end at a dot and the last at the end of the text. "1.2.3"
        // fails at its third part, "1.2.3.4.5" at its fourth. It also keeps start within the text
        // for the next part.
        if ((part < 3) != (end < text.size()))
            return std::nullopt;
        const std::optional<int> value = parseDecimal(text.sliced(start, end - start), 3, 255);
        if (!value)
            return std::nullopt;
        bytes.append(static_cast<char>(*value));
        start = end + 1;
    }
    return bytes;
}

} // namespace

std::optional<quint16> parseWakePort(QByteArrayView text)
{
    // Leading zeros are no digits of the value, however many there are.
    qsizetype zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == '0')
        ++zeros;
    const std::optional<int> port = parseDecimal(text.sliced(zeros), 5, 65535);
    if (!port || *port == 0)
        return std::nullopt;
    return static_cast<quint16>(*port);
}

std::optional<QByteArray> parseSecureOnPassword(QByteArrayView text)
{
    // Neither hex form can hold a dot, so a single one is enough to choose the parser.
    if (text.contains('.'))
        return parseQuadPassword(text);
    return parseHexPassword(text);
}

WakeTarget wakeTargetOf(const MachineOptions& options, const MachineEntry& entry,
                        const QByteArray& boxHostText)
{
    const QByteArray& macPart = entry.mac;
    WakeTarget target;
    target.hostText = boxHostText;
    if (options.has(MachineOption::WakeHost)) {
        const QByteArray host = options.value(MachineOption::WakeHost, macPart);
        if (!host.isEmpty())
            target.hostText = host;
    }
    // Read in place: only the host text outlives the call.
    if (options.has(MachineOption::Port)) {
        if (const std::optional<QByteArrayView> text = options.text(MachineOption::Port, macPart)) {
            const std::optional<quint16> port = parseWakePort(*text);
            if (!port) {
                throw SendError(localMessage(
                    "WakeTarget",
                    QT_TRANSLATE_NOOP("WakeTarget",
                                      "The port \"%1\" of \"%2\" is not a number from 1 to 65535"),
                    {escapedControls(*text), escapedControls(entry.text())}));
            }
            target.port = *port;
        }
    }
    if (options.has(MachineOption::Password)) {
        // An empty one is none, as the dialog's empty field is.
        const std::optional<QByteArrayView> text = options.text(MachineOption::Password, macPart);
        if (text && !text->isEmpty()) {
            const std::optional<QByteArray> password = parseSecureOnPassword(*text);
            if (!password) {
                throw SendError(localMessage(
                    "WakeTarget",
                    QT_TRANSLATE_NOOP("WakeTarget",
                                      "The SecureOn password of \"%1\" is not in a valid form"),
                    {escapedControls(entry.text())}));
            }
            target.password = *password;
        }
    }
    return target;
}

bool hasOwnTarget(const MachineOptions& options, QByteArrayView macPart)
{
    return (options.has(MachineOption::WakeHost) &&
            !options.value(MachineOption::WakeHost, macPart).isEmpty()) ||
           (options.has(MachineOption::Port) && options.text(MachineOption::Port, macPart));
}
