/*
 * Chooses the fonts of the windows. Each function names its preferred families in order, and
 * firstOf takes the first one installed, or the given fallback, at the wanted pixel size.
 */
#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The fallback comes by value, so its size can be set here; an empty list also ends there.
QFont firstOf(const QStringList& families, QFont fallback, int pixelSize)
{
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            QFont font(family);
            font.setPixelSize(pixelSize);
            return font;
        }
    }
    fallback.setPixelSize(pixelSize);
    return fallback;
}

} // namespace

namespace Fonts {

QFont uiFont(int pixelSize)
{
    return firstOf({QStringLiteral("MS Sans Serif")},
                   QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize);
}

QFont listFont()
{
    // Liberation Mono has Courier New's metrics.
    return firstOf({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("DejaVu Sans Mono")},
                   QFontDatabase::systemFont(QFontDatabase::FixedFont), 13);
}

QFont helpFont()
{
    // One face can be registered under its Chinese or its English name, so both are tried.
    return firstOf({QString::fromUtf8("細明體"), QStringLiteral("MingLiU"),
                    QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing TW MBE"),
                    QStringLiteral("Noto Serif CJK TC")},
                   uiFont(13), 13);
}

} // namespace Fonts
