/*
 * Translates a message and puts the arguments' bytes in place of its numbered marks.
 */
#include "LocalMessage.h"

#include <QCoreApplication>
#include <QString>

std::string localMessage(const char* context, const char* sourceText,
                         const QList<QByteArray>& arguments)
{
    const QByteArray text = QCoreApplication::translate(context, sourceText).toLocal8Bit();
    QByteArray message;
    // One pass: an argument's own "%2" stays as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // One digit counts: "%12" is the first argument followed by "2". A mark without an
        // argument, such as "%3" when two are given, stays as written.
        if (c == '%' && i + 1 < text.size() && text.at(i + 1) >= '1' && text.at(i + 1) <= '9') {
            const int index = text.at(i + 1) - '1';
            if (index < arguments.size()) {
                message += arguments.at(index);
                ++i;
                continue;
            }
        }
        message += c;
    }
    return message.toStdString();
}
