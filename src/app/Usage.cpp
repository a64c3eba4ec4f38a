/*
 * Recognises a lone request for help or the version and builds the text to print for it.
 * isInformationRequest() and informationText() both rest on informationAsked(), so they judge the
 * same arguments alike.
 */
#include "Usage.h"

#include "core/console/HelpText.h"
#include "core/console/VersionText.h"
#include "core/session/CommandLineWords.h"

#include <QString>

QByteArray usageText()
{
    QString text;
    for (const QString& line : helpLines())
        text += line + QLatin1Char('\n');
    return text.toLocal8Bit();
}

namespace {

const CommandLineWord* informationAsked(const QList<QByteArray>& arguments)
{
    using Id = CommandLineWord::Id;
    const CommandLineWord* word = arguments.size() == 1 ? commandNamed(arguments.first()) : nullptr;
    return word && (word->id == Id::Help || word->id == Id::Version) ? word : nullptr;
}

} // namespace

bool isInformationRequest(const QList<QByteArray>& arguments)
{
    return informationAsked(arguments) != nullptr;
}

QByteArray informationText(const QList<QByteArray>& arguments)
{
    const CommandLineWord* word = informationAsked(arguments);
    if (word && word->id == CommandLineWord::Id::Help)
        return usageText() + '\n' + referenceText().toLocal8Bit();
    // Whatever is not a help request ends here, even arguments that ask for nothing, so
    // isInformationRequest() has to be asked first.
    return versionLine() + '\n';
}
