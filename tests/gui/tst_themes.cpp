// The real windows under a dark palette and under the default one, read
// from their pixels: every text stands out from what is behind it by at
// least 4.5:1, and the green strips keep their white captions.
#include "DarkPalette.h"
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "gui/HelpWindow.h"
#include "gui/MachineListView.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>
#include <optional>

Q_DECLARE_METATYPE(UiLanguage)

namespace {

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is behind the text (its most common colour) and the text itself: the
// colour that stands out most from it, a glyph's full colour rather than its
// smoothed edge, and never a stray pixel.
struct Ink
{
    QColor background;
    QColor text;
    double ratio = 0;
};

std::optional<Ink> inkOf(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    if (counts.size() < 2)
        return std::nullopt;
    QRgb most = counts.cbegin().key();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(most))
            most = it.key();
    }
    constexpr int kFew = 3;
    Ink ink;
    ink.background = QColor(most);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == most || it.value() < kFew)
            continue;
        const double ratio = contrast(QColor(it.key()), ink.background);
        if (ratio > ink.ratio) {
            ink.ratio = ratio;
            ink.text = QColor(it.key());
        }
    }
    if (!ink.text.isValid())
        return std::nullopt;
    return ink;
}

// The pixels of a control as its window shows them, parents' backgrounds and all.
QImage shown(QWidget* control, const QRect& part = QRect())
{
    QWidget* window = control->window();
    const QRect rect = part.isNull() ? control->rect() : part;
    return window->grab(QRect(control->mapTo(window, rect.topLeft()), rect.size())).toImage();
}

QString describe(const Ink& ink)
{
    return QStringLiteral("%1 on %2: %3:1")
        .arg(ink.text.name(), ink.background.name())
        .arg(ink.ratio, 0, 'f', 2);
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setApplicationTitle(QStringLiteral("Arvale"));
        m_default = QApplication::palette();
    }
    void cleanup() { QApplication::setPalette(m_default); }

    // In English: a Latin glyph of 13 pixels reaches its full colour, where
    // the strokes of a Chinese one are mostly smoothed edges. The help text
    // in its Ming font does, in both.
    void textsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        QTest::addColumn<UiLanguage>("language");
        for (const bool dark : {true, false}) {
            const char* theme = dark ? "dark" : "default";
            for (const char* control :
                 {"help text", "Label1", "Label2", "edHost", "edMac", "lbMac", "btWakeUp"})
                QTest::addRow("%s: %s", theme, control)
                    << dark << QString::fromLatin1(control) << UiLanguage::English;
            QTest::addRow("%s: help text in Chinese", theme)
                << dark << QStringLiteral("help text") << UiLanguage::TraditionalChinese;
        }
    }
    void textsAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        QFETCH(UiLanguage, language);
        if (dark)
            QApplication::setPalette(darkPalette());
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"}, {},
                                             "Mac=0123456789AA\r\n"),
                            {}, language);
        QVERIFY(w.show());
        QImage image;
        HelpWindow help;
        if (control == QLatin1String("help text")) {
            help.show();
            QVERIFY(QTest::qWaitForWindowExposed(&help));
            auto* text = help.findChild<QPlainTextEdit*>(QStringLiteral("reHelp"));
            QVERIFY(text);
            // Without the focus: the text, not its caret.
            text->clearFocus();
            image = text->viewport()->grab().toImage();
        } else if (control == QLatin1String("lbMac")) {
            MachineListView* list = w.lbMac();
            const QRect row = list->visualRect(list->model()->index(0, 0));
            const int left = list->checkBoxRect(0).right() + 2;
            image = shown(list->viewport(),
                          QRect(left, row.top(), row.right() - left - 20, row.height()));
        } else {
            QWidget* widget = w.find<QWidget>(control.toLatin1().constData());
            QVERIFY(widget);
            // Inside the frame of a box or a button: the text, not the edge.
            const int frame = qobject_cast<QLabel*>(widget) ? 0 : 4;
            image = shown(widget, widget->rect().adjusted(frame, frame, -frame, -frame));
        }
        const std::optional<Ink> ink = inkOf(image);
        QVERIFY2(ink, "no text shows");
        QVERIFY2(ink->ratio >= 4.5, qPrintable(describe(*ink)));
    }

    // The strips are the layout's own colours whatever the palette: white
    // captions on green.
    void greenStripsStay_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("default") << false;
    }
    void greenStripsStay()
    {
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(darkPalette());
        MainWindowFixture w(loopbackSettings());
        QVERIFY(w.show());
        for (const char* strip : {"pnTitle", "pnVersion", "pnCompany"}) {
            QWidget* panel = w.find<QWidget>(strip);
            QVERIFY(panel);
            const std::optional<Ink> ink =
                inkOf(shown(panel, panel->rect().adjusted(2, 2, -2, -2)));
            QVERIFY2(ink, strip);
            QCOMPARE(ink->background, QColor(0, 128, 0));
            QCOMPARE(ink->text, QColor(255, 255, 255));
        }
    }

private:
    QPalette m_default;
};

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
