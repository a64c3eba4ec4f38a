#include "LocaleNotice.h"

#include <QString>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
namespace {

QtMessageHandler previousHandler = nullptr;

void dropSwitchNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A switch that failed is still said.
    if (type == QtWarningMsg && message.startsWith(u"Detected locale \"") &&
        message.contains(u"Qt depends on a UTF-8 locale, and has switched to")) {
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace
#endif

void dropLocaleSwitchNotice()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    previousHandler = qInstallMessageHandler(dropSwitchNotice);
#endif
}
