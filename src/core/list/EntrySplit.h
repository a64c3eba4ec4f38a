#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An entry text is MAC part, '=', name part; the first '=' splits.
QByteArray macPartOf(const QByteArray& text);
QByteArray namePartOf(const QByteArray& text);
QByteArray makeEntryText(QByteArrayView macText, QByteArrayView name);
