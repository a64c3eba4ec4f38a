#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The rules of one line of an INI file in the private-profile dialect, as
// every older reader of the settings file applies them: what the line is,
// where its key and value are, and what a write must put after the '='.
namespace IniSyntax {

enum class LineKind : quint8
{
    Other, // a comment (';'), a line without '=', anything else: kept as it is
    Blank,
    Key,
    Header
};

// The kind of a line's text, and for a key line where its first '=' is.
LineKind classify(QByteArrayView text, int* equals);
// The first '=' of a text, or -1: memchr, since a load looks for the '=' of
// every line.
qsizetype equalsOf(QByteArrayView text);

QByteArrayView keyOf(QByteArrayView text);
// Blanks around, one pair of matching quotes and all beyond 2047 bytes dropped.
QByteArrayView valueOf(QByteArrayView text);
QByteArrayView sectionNameOf(QByteArrayView header);
// The value's rule applied to the text after the '='.
QByteArrayView valueText(QByteArrayView afterEquals);
// What to write after the '=' so that the value reads back as itself
// (blanks around aside): one that begins and ends with the same quote goes
// into another pair, which the read drops, as every older reader of the file
// does.
QByteArray storedValue(const QByteArray& value);

// The longest value a read gives whole.
inline constexpr qsizetype kMaxValueLength = 2047;

} // namespace IniSyntax
