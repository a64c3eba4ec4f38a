#include "Translation.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace {

const char* const kName = "arvaleTranslation";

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
    if (auto* old = application->findChild<QTranslator*>(QLatin1String(kName),
                                                         Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    auto* translator = new QTranslator(application);
    translator->setObjectName(QLatin1String(kName));
    if (!translator->load(resourceOf(language)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
