/*
 * Builds the input files and expected packets that tests compare against, as plain bytes with CRLF
 * line ends.
 */
#include "SettingsText.h"

QByteArray settingsText(const QByteArray& host, const QList<QByteArray>& macList,
                        const QList<QByteArray>& checkList, const QByteArray& lastExtra)
{
    // lastExtra goes in as it is, so it must bring its own final CRLF, or the next section header
    // would join its last line.
    QByteArray text = "[Last]\r\nHost=" + host + "\r\n" + lastExtra;
    if (!macList.isEmpty())
        text += "[MacList]\r\n" + macList.join("\r\n") + "\r\n";
    if (!checkList.isEmpty())
        text += "[CheckList]\r\n" + checkList.join("\r\n") + "\r\n";
    return text;
}

QByteArray loopbackSettings(const QList<QByteArray>& macList, const QList<QByteArray>& checkList,
                            const QByteArray& lastExtra)
{
    return settingsText(QByteArrayLiteral("127.0.0.1"), macList, checkList, lastExtra);
}

QByteArray magicPacketFor(const QByteArray& macText)
{
    // fromHex skips characters that are not hex digits, so separators in the MAC text do not
    // matter.
    const QByteArray mac = QByteArray::fromHex(macText);
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    return packet;
}
