#include "HelpText.h"

#include <QString>

// Kept exactly as users have always read it, oddities included: "/HELP" is
// named though nothing handles it, the program is called "Arvale.exe" on every
// platform, and the /WAKEUP paragraph spells it "/WACKUP".
QStringList helpLines()
{
    return {
        QStringLiteral("本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦"),
        QStringLiteral("開機之工具程式。"),
        QStringLiteral(""),
        QStringLiteral("執行方式："),
        QStringLiteral("Arvale.exe {[0123456789AA] [..]} [/WAKEUP] [/EXIT] "),
        QStringLiteral(""),
        QStringLiteral("說明： 0123456789AA     可複數個卡號。"),
        QStringLiteral("       /WAKEUP \t        批次環境檔喚醒。"),
        QStringLiteral("       /EXIT            執行完後結束程式。"),
        QStringLiteral("       /HELP            顯示說明檔。"),
        QStringLiteral(""),
        QStringLiteral("常用喚醒方式如下："),
        QStringLiteral("一、互動方式：  Arvale.exe    "),
        QStringLiteral("  執行本程式，直接輸入並新增多個網卡卡號，並勾選欲喚醒"),
        QStringLiteral("  的卡號，按下選取喚醒按鈕，即可喚醒指定卡號的電腦。"),
        QStringLiteral(""),
        QStringLiteral("二、設定批次方式： Arvale.exe /WAKEUP"),
        QStringLiteral("  執行本程式時，加上 /WACKUP 指令參數，以環境檔設定的"),
        QStringLiteral("  卡號被喚醒。"),
        QStringLiteral(""),
        QStringLiteral("三、卡號批次方式："),
        QStringLiteral("  執行本程式時，加上多個卡號當作參數，即可喚醒指定卡號"),
        QStringLiteral("  的電腦。"),
    };
}
