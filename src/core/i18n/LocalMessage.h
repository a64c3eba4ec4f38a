#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <string>

// A message of the program's own, in the user's language and the system's
// 8-bit encoding, as an exception carries it. The source text is marked where
// it is written (QT_TRANSLATE_NOOP, so that the translation tools find it);
// its %1, %2, ... are replaced by the arguments' exact bytes, which a path or
// a value from the settings file keeps even where no encoding reads them.
std::string localMessage(const char* context, const char* sourceText,
                         const QList<QByteArray>& arguments = {});
