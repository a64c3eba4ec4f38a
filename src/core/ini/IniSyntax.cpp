#include "IniSyntax.h"

#include "core/text/AsciiText.h"

#include <algorithm>
#include <cstring>

qsizetype IniSyntax::equalsOf(QByteArrayView text)
{
    if (text.isEmpty())
        return -1;
    const void* found = std::memchr(text.data(), '=', static_cast<size_t>(text.size()));
    return found ? static_cast<const char*>(found) - text.data() : -1;
}

IniSyntax::LineKind IniSyntax::classify(QByteArrayView text, int* equals)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i == text.size()) {
        return LineKind::Blank;
    }
    if (text[i] == '[' && text.lastIndexOf(']') > i) {
        return LineKind::Header;
    }
    if (text[i] == ';') {
        return LineKind::Other;
    }
    const qsizetype at = equalsOf(text);
    *equals = static_cast<int>(at);
    return at >= 0 ? LineKind::Key : LineKind::Other;
}

QByteArrayView IniSyntax::keyOf(QByteArrayView text)
{
    return trimmedBlanks(text.first(equalsOf(text)));
}

QByteArrayView IniSyntax::valueOf(QByteArrayView text)
{
    return valueText(text.sliced(equalsOf(text) + 1));
}

QByteArrayView IniSyntax::valueText(QByteArrayView afterEquals)
{
    QByteArrayView value = trimmedBlanks(afterEquals);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return value.first(std::min(value.size(), kMaxValueLength));
}

QByteArray IniSyntax::storedValue(const QByteArray& value)
{
    const QByteArrayView text = trimmedBlanks(value);
    if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') ||
        text.back() != text.front())
        return value;
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    quoted.append('"').append(text).append('"');
    return quoted;
}

QByteArrayView IniSyntax::sectionNameOf(QByteArrayView header)
{
    const qsizetype open = header.indexOf('[');
    return trimmedBlanks(header.sliced(open + 1, header.lastIndexOf(']') - open - 1));
}
