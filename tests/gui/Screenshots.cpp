// The README's pictures of the English window under a dark palette and of
// the properties dialog: the real window over a real session, built as a
// run builds it, drawn by Qt's offscreen platform.
//
//   QT_QPA_PLATFORM=offscreen build/tests/gui/screenshots docs
#include "DarkPalette.h"
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "gui/MachinePropertiesDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    setApplicationTitle(QStringLiteral("Arvale"));
    QApplication::setPalette(darkPalette());
    MainWindowFixture window(
        loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"},
                         {"001A2B3C4D5E=1"},
                         "Top=0\r\nLeft=0\r\nName=Lab 2\r\nMac=00E0AB123456\r\n") +
            "[HostList]\r\n00E0AB123456=10.1.2.255\r\n[PortList]\r\n00E0AB123456=9\r\n",
        {}, UiLanguage::English);
    if (!window.show())
        return 1;
    QTest::qWait(200);
    bool saved = window->grab().save(folder.filePath(QStringLiteral("screenshot-dark-en.png")));
    MachinePropertiesDialog* dialog = window.openProperties(1);
    if (!dialog || !QTest::qWaitForWindowExposed(dialog))
        return 1;
    // As a user leaves it: the name just typed, the cursor after it.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edName")))
        name->setFocus();
    QTest::qWait(200);
    saved = dialog->grab().save(folder.filePath(QStringLiteral("properties-en.png"))) && saved;
    dialog->reject();
    return saved ? 0 : 1;
}
