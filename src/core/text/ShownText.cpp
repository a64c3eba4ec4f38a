/*
 * Rewrites control characters as visible escapes, in UTF-16 text and in system-encoded bytes, with
 * one shared escape builder. The byte version judges ASCII itself and asks localCharacterAt about
 * the rest, so a character of two bytes is not split. Shortening comes before escaping, so no
 * escape is cut in half.
 */
#include "ShownText.h"

#include "LocalCharacter.h"

#include <array>

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// "\x1b": two lower-case digits, as the import report has always shown them.
std::array<char, 4> escapeOf(char16_t c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Two digits are enough, as isControl accepts nothing above 0x9F: 0x9B becomes \x9b.
    return {'\\', 'x', kDigits[(c >> 4) & 0xF], kDigits[c & 0xF]};
}

void appendEscape(QString& out, char16_t c)
{
    const std::array<char, 4> escape = escapeOf(c);
    out += QLatin1StringView(escape.data(), qsizetype(escape.size()));
}

void appendEscape(QByteArray& out, char16_t c)
{
    const std::array<char, 4> escape = escapeOf(c);
    out.append(escape.data(), qsizetype(escape.size()));
}

} // namespace

QString escapedControls(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            appendEscape(escaped, c.unicode());
        else
            escaped += c;
    }
    return escaped;
}

QByteArray escapedControls(QByteArrayView text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text.at(i));
        // No code page puts these bytes inside a character of several bytes.
        if (byte < 0x80) {
            if (isControl(byte))
                appendEscape(escaped, byte);
            else
                escaped += char(byte);
            ++i;
            continue;
        }
        const LocalCharacter character = localCharacterAt(text, i);
        // In UTF-8, C2 9B gives the single escape \x9b, and both bytes are skipped.
        if (character.c1Control != 0)
            appendEscape(escaped, character.c1Control);
        else
            escaped += text.sliced(i, character.size);
        i += character.size;
    }
    return escaped;
}

QString shownText(const QString& text)
{
    // Counted in UTF-16 units before escaping: 40 control characters come out as 160, plus the
    // dots.
    constexpr qsizetype kShown = 40;
    if (text.size() <= kShown)
        return escapedControls(text);
    QStringView start = QStringView(text).first(kShown);
    // A cut inside a surrogate pair would leave half a character, so 39 units are kept instead.
    if (start.back().isHighSurrogate())
        start.chop(1);
    return escapedControls(start) + QStringLiteral("...");
}
