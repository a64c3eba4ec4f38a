#pragma once

#include <QByteArray>

// An entry text is MAC part, '=', name part; the first '=' splits.
QByteArray macPartOf(const QByteArray& text);
QByteArray namePartOf(const QByteArray& text);
QByteArray makeEntryText(const QByteArray& macText, const QByteArray& name);
