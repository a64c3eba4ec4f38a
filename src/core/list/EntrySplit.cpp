#include "EntrySplit.h"

// A byte search is safe: neither UTF-8 nor Big5 ever uses 0x3D ('=') as a trailing byte.

QByteArray macPartOf(const QByteArray& text)
{
    const qsizetype p = text.indexOf('=');
    return p < 0 ? QByteArray() : text.left(p);
}

QByteArray namePartOf(const QByteArray& text)
{
    const qsizetype p = text.indexOf('=');
    return p < 0 ? text : text.mid(p + 1);
}

QByteArray makeEntryText(QByteArrayView macText, QByteArrayView name)
{
    QByteArray text;
    text.reserve(macText.size() + 1 + name.size());
    text.append(macText).append('=').append(name);
    return text;
}
