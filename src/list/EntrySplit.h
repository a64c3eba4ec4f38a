#pragma once

#include <QByteArray>

// An entry text is MAC part, '=', name part; the first '=' splits.
QByteArray MacPartOf(const QByteArray& text);
QByteArray NamePartOf(const QByteArray& text);
QByteArray MakeEntryText(const QByteArray& macText, const QByteArray& name);
