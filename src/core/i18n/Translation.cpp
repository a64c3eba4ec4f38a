#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace {

const char* const kName = "arvaleTranslation";
const char* const kToolkitName = "toolkitTranslation";

// Qt's own texts (file dialogs, standard buttons, context menus of boxes):
// built in where the build found them (Windows), else the system's
// (Debian's qt6-translations-l10n). The sources' language needs none.
QTranslator* toolkitTranslator(UiLanguage language, QObject* parent)
{
    if (language != UiLanguage::TraditionalChinese)
        return nullptr;
    auto* translator = new QTranslator(parent);
    translator->setObjectName(QLatin1String(kToolkitName));
    if (translator->load(QStringLiteral(":/i18n/qtbase_zh_TW.qm")) ||
        translator->load(QStringLiteral("qtbase_zh_TW"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return translator;
    delete translator;
    return nullptr;
}

void removeTranslator(QCoreApplication* application, const char* name)
{
    if (auto* old =
            application->findChild<QTranslator*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
}

QString resourceOf(UiLanguage language)
{
    // Built into the executable, so that it stays one file.
    return language == UiLanguage::TraditionalChinese ? QStringLiteral(":/i18n/arvale_zh_TW.qm")
                                                      : QStringLiteral(":/i18n/arvale_en.qm");
}

} // namespace

bool installTranslation(UiLanguage language)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    removeTranslator(application, kName);
    removeTranslator(application, kToolkitName);
    // Without it Qt's texts stay English: the program's own still change.
    if (QTranslator* toolkit = toolkitTranslator(language, application))
        QCoreApplication::installTranslator(toolkit);
    auto* translator = new QTranslator(application);
    translator->setObjectName(QLatin1String(kName));
    if (!translator->load(resourceOf(language)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
