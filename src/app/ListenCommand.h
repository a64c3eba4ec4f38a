#pragma once

#include <QByteArray>
#include <QList>

// "--listen [port ...]": receives UDP on the ports (7, 9 and 80 when none is
// given) and prints a line on standard output for each datagram, until a
// signal ends it. For the machine that "did not wake": it shows whether the
// packet arrives. It reads the settings file only to name the MACs it knows,
// and writes nothing. Once its lines can no longer be written, it ends.
class ListenCommand
{
public:
    // The first argument is exactly "--listen".
    static bool isRequested(const QList<QByteArray>& arguments);

    ListenCommand(char* programName, const QList<QByteArray>& arguments);

    // 0 once a signal ended it; 1 when the ports are no ports, none could be
    // bound, or standard output failed.
    int exec();

private:
    char* m_programName;
    QList<QByteArray> m_arguments;
};
