#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// Each family is looked up once: a lookup asks fontconfig to resolve aliases,
// which costs more than the rest of building the window.
QFont firstOf(const QStringList& families, const QFont& fallback)
{
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family))
            return QFont(family);
    }
    return fallback;
}

QFont sized(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

namespace Fonts {

QFont uiFont(int pixelSize)
{
    static const QFont base = firstOf({QStringLiteral("MS Sans Serif")},
                                      QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return sized(base, pixelSize);
}

QFont listFont()
{
    // Liberation Mono has Courier New's metrics.
    static const QFont base =
        firstOf({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                 QStringLiteral("DejaVu Sans Mono")},
                QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return sized(base, 13);
}

QFont helpFont()
{
    static const QFont base = firstOf(
        {QString::fromUtf8("細明體"), QStringLiteral("MingLiU"), QStringLiteral("AR PL UMing TW"),
         QStringLiteral("AR PL UMing TW MBE"), QStringLiteral("Noto Serif CJK TC")},
        uiFont(13));
    return sized(base, 13);
}

} // namespace Fonts
