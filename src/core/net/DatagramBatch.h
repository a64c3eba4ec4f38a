#pragma once

#include "Datagram.h"

#include <QList>
#include <QString>

#include <functional>

class QUdpSocket;

// Hands the datagrams from `done` on to the system in order, several to a
// system call where the system allows (sendmmsg on Linux), and counts in
// `done` those it took; `sent` is told the index of each. A null text when
// all went out, else the system's own words for the refusal, which Qt would
// replace with its own. Each platform's in DatagramBatchLinux.cpp and
// DatagramBatchWindows.cpp.
QString sendDatagrams(QUdpSocket& socket, const QList<Datagram>& datagrams, qsizetype& done,
                      const std::function<void(qsizetype)>& sent);
