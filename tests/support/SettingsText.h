#pragma once

#include <QByteArray>
#include <QList>

// A settings file: [Last] with the host and any extra lines, then the given
// [MacList] and [CheckList] lines, each section only when it has lines.
QByteArray settingsText(const QByteArray& host, const QList<QByteArray>& macList = {},
                        const QList<QByteArray>& checkList = {},
                        const QByteArray& lastExtra = QByteArray());

// The same with the host 127.0.0.1: the only host a test may wake.
QByteArray loopbackSettings(const QList<QByteArray>& macList = {},
                            const QList<QByteArray>& checkList = {},
                            const QByteArray& lastExtra = QByteArray());

// The 102 bytes expected for a MAC text, made independently of the program.
QByteArray magicPacketFor(const QByteArray& macText);
