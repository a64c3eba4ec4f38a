#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Byte rules for the program's own ASCII words and MAC texts, without a
// locale: no byte of 0x80 or above counts or changes, so that a character of
// any encoding passes through whole (a trailing byte of Big5 that is a
// letter a-z still changes case: names here are MAC texts and switches).

// The blank between the parts of a line, as every file the program reads
// has it: a space or a tab.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the blanks at either end. Inline: every key a read of
// the settings file looks up goes through it.
inline QByteArrayView trimmedBlanks(QByteArrayView text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

// Only the bytes a-z change.
QByteArray upperAscii(QByteArrayView text);

// The words of a line, apart at runs of blanks.
QList<QByteArrayView> blankSeparatedWords(QByteArrayView text);
