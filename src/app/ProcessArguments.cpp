#include "ProcessArguments.h"

namespace {

bool isSeparator(unsigned char c)
{
    return c >= 0x01 && c <= 0x20;
}

} // namespace

QList<QByteArray> cutCommandLine(const QByteArray& commandLine)
{
    // Byte by byte is safe for UTF-8 and every double-byte code page: their
    // trailing bytes are never '"' nor 0x01-0x20.
    const qsizetype nul = commandLine.indexOf('\0');
    const QByteArray text = nul < 0 ? commandLine : commandLine.left(nul);
    const qsizetype size = text.size();
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };

    QList<QByteArray> arguments;
    qsizetype pos = 0;
    for (;;) {
        for (;;) {
            while (pos < size && isSeparator(at(pos)))
                ++pos;
            if (pos + 1 < size && at(pos) == '"' && at(pos + 1) == '"')
                pos += 2;
            else
                break;
        }
        QByteArray argument;
        while (pos < size && !isSeparator(at(pos))) {
            if (at(pos) == '"') {
                const qsizetype close = text.indexOf('"', pos + 1);
                const qsizetype end = close < 0 ? size : close;
                argument += text.mid(pos + 1, end - pos - 1);
                pos = close < 0 ? size : close + 1;
            } else {
                argument += text[pos];
                ++pos;
            }
        }
        // Only the end of the text gives an empty argument, and it ends the list;
        // the program name is kept even then.
        if (argument.isEmpty() && !arguments.isEmpty())
            break;
        arguments.append(argument);
        if (argument.isEmpty())
            break;
    }
    return arguments;
}
