#include "MacText.h"

#include "core/i18n/LocalMessage.h"
#include "core/text/HexDigit.h"
#include "core/text/ShownText.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMacTextLength = 12;

// A text from a hand-edited file may be long or hold control bytes: show its
// start, as a report shows it.
std::string quotedForMessage(const QByteArray& text)
{
    // Built in place: GCC 12 warns of an overlap that cannot happen in "\"" + text.
    std::string quoted(1, '"');
    quoted += shownText(QString::fromLocal8Bit(text)).toLocal8Bit().toStdString();
    quoted += '"';
    return quoted;
}

} // namespace

MacTextCheck checkMacText(const QByteArray& text)
{
    if (text.size() != kMacTextLength)
        return MacTextCheck::WrongLength;
    for (char c : text) {
        if (hexDigitValue(c) < 0)
            return MacTextCheck::NotHexDigits;
    }
    return MacTextCheck::Valid;
}

std::optional<QByteArray> macArgumentText(QByteArrayView text)
{
    // The digits of groups of one size, joined by one separator.
    const auto joined = [&text](qsizetype group, char separator) -> std::optional<QByteArray> {
        const qsizetype groups = kMacTextLength / group;
        if (text.size() != kMacTextLength + groups - 1)
            return std::nullopt;
        QByteArray digits;
        digits.reserve(kMacTextLength);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool separatorPlace = (i + 1) % (group + 1) == 0;
            if (separatorPlace != (text.at(i) == separator))
                return std::nullopt;
            if (!separatorPlace)
                digits += text.at(i);
        }
        return digits;
    };
    std::optional<QByteArray> digits;
    if (text.size() == kMacTextLength)
        digits = text.toByteArray();
    else if (text.size() == 17)
        digits = joined(2, text.at(2) == '-' ? '-' : ':');
    else
        digits = joined(4, '.');
    if (!digits || checkMacText(*digits) != MacTextCheck::Valid)
        return std::nullopt;
    return digits->toUpper();
}

std::optional<MacBytes> parseMacBytes(QByteArrayView text)
{
    if (text.size() < kMacTextLength)
        return std::nullopt;
    MacBytes mac{};
    for (int k = 0; k < 6; ++k) {
        const int high = hexDigitValue(text.at(2 * k));
        const int low = hexDigitValue(text.at(2 * k + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        mac[k] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

MacBytes macBytesOf(const QByteArray& text)
{
    const std::optional<MacBytes> mac = parseMacBytes(text);
    if (!mac)
        throw invalidMacAddress(text);
    return *mac;
}

std::invalid_argument invalidMacAddress(const QByteArray& text)
{
    return std::invalid_argument(
        localMessage("MacText", QT_TRANSLATE_NOOP("MacText", "Invalid MAC address %1"),
                     {QByteArray::fromStdString(quotedForMessage(text))}));
}

QByteArray macTextOf(const MacBytes& mac)
{
    return QByteArray(reinterpret_cast<const char*>(mac.data()), qsizetype(mac.size()))
        .toHex()
        .toUpper();
}
