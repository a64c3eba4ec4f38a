#include "HelpText.h"

#include <QCoreApplication>
#include <QString>

// The Chinese text is kept exactly as users have always read it, oddities
// included: "/HELP" is named though nothing handles it, the program is called
// "Arvale.exe" on every platform, and the /WAKEUP paragraph spells it
// "/WACKUP". A translation may have any number of lines.
QStringList helpLines()
{
    return QCoreApplication::translate(
               "HelpText", "Arvale wakes computers over the network: it sends each one a\n"
                           "Wake-on-LAN magic packet.\n"
                           "\n"
                           "Usage:\n"
                           "Arvale {[0123456789AA] [..]} [/WAKEUP] [/EXIT]\n"
                           "\n"
                           "  0123456789AA   the MAC address of a network card to wake;\n"
                           "                 give as many as you like.\n"
                           "  /WAKEUP        wake the computers ticked in the list.\n"
                           "  /EXIT          end the program when done.\n"
                           "\n"
                           "Three ways to use it:\n"
                           "1. In the window: Arvale\n"
                           "  Type the MAC address of each network card and add it to\n"
                           "  the list, tick the computers to wake and press the\n"
                           "  \"Wake Ticked\" button.\n"
                           "\n"
                           "2. The list from a script: Arvale /WAKEUP /EXIT\n"
                           "  Wakes the computers ticked in the window's list, then\n"
                           "  ends.\n"
                           "\n"
                           "3. Addresses from a script:\n"
                           "  Arvale 0123456789AA 0123456789AB /EXIT\n"
                           "  Wakes the computers whose MAC addresses are given, then\n"
                           "  ends.")
        .split(QLatin1Char('\n'));
}
