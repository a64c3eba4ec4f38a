/*
 * Upper-cases and splits text by byte value; the words are views into the caller's bytes, which
 * must outlive them.
 */
#include "AsciiText.h"

QByteArray upperAscii(QByteArrayView text)
{
    QByteArray upper = text.toByteArray();
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

QList<QByteArrayView> blankSeparatedWords(QByteArrayView text)
{
    QList<QByteArrayView> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isBlank(text.at(i)))
            ++i;
        // After trailing blanks, start equals the text's size, so no empty word is added.
        if (i > start)
            words.append(text.sliced(start, i - start));
    }
    return words;
}
